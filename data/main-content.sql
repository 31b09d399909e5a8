-- First content of the main database (the messages themselves are in
-- main-poraki.sql).

-- Language fonts. Character set 204 is the Windows Cyrillic set, 0 the
-- Western (ANSI) set.
INSERT INTO Poraki_Font (Jazik, Font, Kodna_Strana, Golemina, Bold) VALUES ('Makedonski', 'Arial', 204, 9, 1);
INSERT INTO Poraki_Font (Jazik, Font, Kodna_Strana, Golemina, Bold) VALUES ('English', 'Arial', 0, 9, 1);

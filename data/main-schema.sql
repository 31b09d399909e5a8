-- Main database (RIRA_ZO.MDB): the desktop application's message catalogue,
-- its language fonts and the phone book.
--
-- Column types follow the data-access layer's mapping of the Jet field types:
-- INTEGER = Long, SMALLINT = Integer, BIT = Yes/No (1/0), TEXT(n) = Text(n).
-- Index names are <Table>_<IndexName>, IndexName being the name a table-type
-- recordset sets in its Index property ("PrimaryKey" for the primary key).

-- Message catalogue: one row per message number, one text column per
-- interface language. Sifra must stay the first column: the language columns
-- are all the columns after it.
CREATE TABLE Poraki (
    Sifra       INTEGER,
    Makedonski  TEXT(255),
    English     TEXT(255)
);
CREATE UNIQUE INDEX Poraki_Sifra ON Poraki (Sifra);

-- Font of each interface language, keyed by the language (column) name.
CREATE TABLE Poraki_Font (
    Jazik         TEXT(50),
    Font          TEXT(50),
    Kodna_Strana  SMALLINT,
    Golemina      SMALLINT,
    Bold          BIT NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX Poraki_Font_Jazik ON Poraki_Font (Jazik);

-- Phone book: a name for a dialled number. The call database reaches it
-- through the link Telefonski_imenik_linked and joins it on Broj.
CREATE TABLE Telefonski_imenik (
    Broj  TEXT(32),
    Opis  TEXT(50) COLLATE JET
);
CREATE UNIQUE INDEX Telefonski_imenik_PrimaryKey ON Telefonski_imenik (Broj);

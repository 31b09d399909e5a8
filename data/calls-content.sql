-- First content of the call database (the capture service's messages are in
-- calls-poraki.sql). No calls, extensions, departments, lines, access codes,
-- limits or program users are delivered.

------------------------------------------------------------------------------
-- Language fonts of the capture service. Character set 204 is the Windows
-- Cyrillic set, 0 the Western (ANSI) set.
INSERT INTO Poraki_Font (Jazik, Font, Kodna_Strana, Golemina, Bold) VALUES ('Makedonski', 'Arial', 204, 9, 1);
INSERT INTO Poraki_Font (Jazik, Font, Kodna_Strana, Golemina, Bold) VALUES ('English', 'Arial', 0, 9, 1);

------------------------------------------------------------------------------
-- Access levels, in Nivo order.
--   1 searches and lists calls, counts meter pulses, finds;
--   2 also the interactive view, printing, export and the limit status;
--   3 also the directories, tariff zones, limit editor, recording periods,
--     options, own password and choosing the call database;
--   4 as 3, and may delete calls;
--   5 everything: also re-pricing and the program users; the only level that
--     may stop the capture service or open its terminal.
INSERT INTO Nivoa_na_Pristap (Nivo, Makedonski, English) VALUES (1, 'Набљудувач', 'Viewer');
INSERT INTO Nivoa_na_Pristap (Nivo, Makedonski, English) VALUES (2, 'Корисник', 'User');
INSERT INTO Nivoa_na_Pristap (Nivo, Makedonski, English) VALUES (3, 'Оператор', 'Operator');
INSERT INTO Nivoa_na_Pristap (Nivo, Makedonski, English) VALUES (4, 'Надзорник', 'Supervisor');
INSERT INTO Nivoa_na_Pristap (Nivo, Makedonski, English) VALUES (5, 'Администратор', 'Administrator');

------------------------------------------------------------------------------
-- Kinds of limit source: the Razgovori column that a limit compares with its
-- Izvor.
INSERT INTO Limit_Tip_na_Izvor (Sifra, Pole, Makedonski, English) VALUES (1, 'Izvor', 'Локал', 'Extension');
INSERT INTO Limit_Tip_na_Izvor (Sifra, Pole, Makedonski, English) VALUES (2, 'Destinacija', 'Излезна линија', 'Outgoing line');
INSERT INTO Limit_Tip_na_Izvor (Sifra, Pole, Makedonski, English) VALUES (3, 'Kod', 'Кориснички код', 'Access code');
INSERT INTO Limit_Tip_na_Izvor (Sifra, Pole, Makedonski, English) VALUES (4, 'Dialed', 'Биран број', 'Dialled number');

------------------------------------------------------------------------------
-- Tariff zones. A call costs Presmetaj's pulses times the pulse price of the
-- row "-". Full rate: Monday to Friday, after 06:00:00 and before 18:00:00;
-- otherwise the "*" row of the prefix (or the prefix row when it has none),
-- and "=*" when no prefix matches.
--   Sekundi_impuls  seconds per pulse (-1: free), in "-" the pulse price
--   Starten_trosok  pulses added to every call
--   Prag            duration rounded up to a multiple of it (whole minutes)
--   Pocetok         free seconds subtracted first
INSERT INTO Tarifi (Broj, Opis, Sekundi_impuls, Pocetok, Starten_trosok, Prag) VALUES ('-', 'Цена на еден импулс', 1.5, NULL, NULL, NULL);
INSERT INTO Tarifi (Broj, Opis, Sekundi_impuls, Pocetok, Starten_trosok, Prag) VALUES ('=', 'Локални повици', 180, NULL, 0, NULL);
INSERT INTO Tarifi (Broj, Opis, Sekundi_impuls, Pocetok, Starten_trosok, Prag) VALUES ('=*', 'Локални повици, намалена тарифа', 360, NULL, 0, NULL);
INSERT INTO Tarifi (Broj, Opis, Sekundi_impuls, Pocetok, Starten_trosok, Prag) VALUES ('0', 'Меѓуградски повици', 60, NULL, 1, NULL);
INSERT INTO Tarifi (Broj, Opis, Sekundi_impuls, Pocetok, Starten_trosok, Prag) VALUES ('0*', 'Меѓуградски повици, намалена тарифа', 120, NULL, 1, NULL);
INSERT INTO Tarifi (Broj, Opis, Sekundi_impuls, Pocetok, Starten_trosok, Prag) VALUES ('07', 'Мобилни мрежи', 20, 5, 1, NULL);
INSERT INTO Tarifi (Broj, Opis, Sekundi_impuls, Pocetok, Starten_trosok, Prag) VALUES ('07*', 'Мобилни мрежи, намалена тарифа', 30, 5, 1, NULL);
INSERT INTO Tarifi (Broj, Opis, Sekundi_impuls, Pocetok, Starten_trosok, Prag) VALUES ('00', 'Меѓународни повици', 12, NULL, 0, 60);
INSERT INTO Tarifi (Broj, Opis, Sekundi_impuls, Pocetok, Starten_trosok, Prag) VALUES ('00*', 'Меѓународни повици, намалена тарифа', 15, NULL, 0, 60);
INSERT INTO Tarifi (Broj, Opis, Sekundi_impuls, Pocetok, Starten_trosok, Prag) VALUES ('00381', 'Србија', 20, NULL, 0, 60);
INSERT INTO Tarifi (Broj, Opis, Sekundi_impuls, Pocetok, Starten_trosok, Prag) VALUES ('00381*', 'Србија, намалена тарифа', 24, NULL, 0, 60);
INSERT INTO Tarifi (Broj, Opis, Sekundi_impuls, Pocetok, Starten_trosok, Prag) VALUES ('0800', 'Бесплатни броеви', -1, NULL, 0, NULL);
INSERT INTO Tarifi (Broj, Opis, Sekundi_impuls, Pocetok, Starten_trosok, Prag) VALUES ('112', 'Итни повици', -1, NULL, 0, NULL);
INSERT INTO Tarifi (Broj, Opis, Sekundi_impuls, Pocetok, Starten_trosok, Prag) VALUES ('192', 'Полиција', -1, NULL, 0, NULL);
INSERT INTO Tarifi (Broj, Opis, Sekundi_impuls, Pocetok, Starten_trosok, Prag) VALUES ('193', 'Противпожарна служба', -1, NULL, 0, NULL);
INSERT INTO Tarifi (Broj, Opis, Sekundi_impuls, Pocetok, Starten_trosok, Prag) VALUES ('194', 'Брза помош', -1, NULL, 0, NULL);

------------------------------------------------------------------------------
-- Exchange profile 1, "SMDR Fixed": fixed columns, one record per line padded
-- with spaces to 73 characters and ended by CR LF; priced from the tariff
-- zones; "SMDR ON" CR LF is sent when the port opens.
--
--   columns  1-8 date DD/MM/YY   10-17 time HH:MM:SS   19-22 extension
--           24-25 line   27-46 dialled number   48-55 duration HH:MM:SS
--           57 call type (O, I, N)   59-62 ring time M'SS   64-73 account code
--
-- Two records it parses (between « and », each followed by CR LF):
--   «12/03/26 09:15:42  201 03 071234567            00:03:27 O 0'05 4711      »
--     stored: 2026-03-12 09:15:42, Izvor 201, Destinacija 03, Dialed
--     071234567, Traenje 207 (00:03'27"), ring 5, Kod 4711, Outgoing, charged,
--     Cena 18 (zone 07: 207 - 5 free = 202 s, 10 pulses + 1 + 1 start = 12,
--     at 1.5 a pulse)
--   «12/03/26 09:21:05  205 01 023117788            00:00:48 I 0'14           »
--     stored: 2026-03-12 09:21:05, Izvor 205, Destinacija 01, Dialed
--     023117788, Traenje 48, ring 14, Kod empty, Incoming, not charged, Cena 0
INSERT INTO Telefonski_centrali (
    Sifra, Tip,
    A1, A2, B1, B2, C1, C2, D1, D2, E1, E2, F1, F2, G1, G2, H1, H2, I1, I2, J1, J2,
    Tab_Delimited, Cena_od_Centrala, Cena_od_Centrala_vo_Impulsi,
    Time_Format, Date_Format, Duration_Format, Ring_Time_Format,
    Init_String, Send_Init_String, ENQ_String, Send_ENQ_String,
    ACK_String, Send_ACK_String, BOL, EOL, Use_Line_Limits)
VALUES (
    1, 'SMDR Fixed',
    1, 8, 10, 8, 19, 4, 24, 2, 27, 20, 48, 8, 64, 10, 57, 1, 0, 0, 59, 4,
    0, 0, 0,
    'HH:MM:SS', 'DD/MM/YY', 'HH:MM:SS', 'M''SS',
    'SMDR ON', 1, char(5), 0,
    char(6), 0, '', char(13, 10), 0);

INSERT INTO Tip_na_Razgovor (Centrala, Kod, Charge, Makedonski, English, Log) VALUES (1, 'O', 1, 'Излезен', 'Outgoing', 1);
INSERT INTO Tip_na_Razgovor (Centrala, Kod, Charge, Makedonski, English, Log) VALUES (1, 'I', 0, 'Дојдовен', 'Incoming', 1);
INSERT INTO Tip_na_Razgovor (Centrala, Kod, Charge, Makedonski, English, Log) VALUES (1, 'N', 0, 'Внатрешен', 'Internal', 0);

------------------------------------------------------------------------------
-- Exchange profile 2, "SMDR Tab": ten fields separated by one Tab each, in
-- the order date YYYY-MM-DD, time HH:MM:SS, extension, line, dialled number,
-- duration in seconds, account code, call type (O, I, IT), the exchange's
-- price in money, ring time in seconds; records ended by CR LF. The price of
-- every call is the exchange's. The link is acknowledged: the service
-- answers ACK (code 6) to every CR LF it receives.
--
-- Two records it parses (\t stands for one Tab; each followed by CR LF):
--   2026-03-13\t10:02:37\t204\t02\t0038111234567\t415\t1001\tO\t87.50\t12
--     stored: 2026-03-13 10:02:37, Izvor 204, Destinacija 02, Dialed
--     0038111234567, Traenje 415 (00:06'55"), ring 12, Kod 1001, Outgoing,
--     charged, Cena 87.5
--   2026-03-13\t10:05:10\t210\t01\t075123456\t62\t\tI\t0\t25
--     stored: 2026-03-13 10:05:10, Izvor 210, Destinacija 01, Dialed
--     075123456, Traenje 62, ring 25, Kod empty, Incoming, not charged, Cena 0
INSERT INTO Telefonski_centrali (
    Sifra, Tip,
    A1, A2, B1, B2, C1, C2, D1, D2, E1, E2, F1, F2, G1, G2, H1, H2, I1, I2, J1, J2,
    Tab_Delimited, Cena_od_Centrala, Cena_od_Centrala_vo_Impulsi,
    Time_Format, Date_Format, Duration_Format, Ring_Time_Format,
    Init_String, Send_Init_String, ENQ_String, Send_ENQ_String,
    ACK_String, Send_ACK_String, BOL, EOL, Use_Line_Limits)
VALUES (
    2, 'SMDR Tab',
    1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9, 0, 10, 0,
    1, 1, 0,
    'HH:MM:SS', 'YYYY-MM-DD', 'SSSSS', 'SSS',
    '', 0, char(5), 1,
    char(6), 0, '', char(13, 10), 1);

INSERT INTO Tip_na_Razgovor (Centrala, Kod, Charge, Makedonski, English, Log) VALUES (2, 'O', 1, 'Излезен', 'Outgoing', 1);
INSERT INTO Tip_na_Razgovor (Centrala, Kod, Charge, Makedonski, English, Log) VALUES (2, 'I', 0, 'Дојдовен', 'Incoming', 1);
INSERT INTO Tip_na_Razgovor (Centrala, Kod, Charge, Makedonski, English, Log) VALUES (2, 'IT', 0, 'Внатрешен', 'Internal', 0);

INSERT INTO Redica_na_Zapisi (Posleden) VALUES (0);

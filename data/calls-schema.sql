-- Call database (log.mdb): the calls, the directories, the tariff zones, the
-- limits, the program users, the exchange profiles with their call types, the
-- recording periods and the capture service's own message catalogue.
--
-- Column types follow the data-access layer's mapping of the Jet field types:
-- INTEGER PRIMARY KEY AUTOINCREMENT = AutoNumber, INTEGER = Long,
-- SMALLINT = Integer, BIT = Yes/No (1/0), FLOAT = Single, DOUBLE = Double,
-- CURRENCY = Currency, TEXT(n) = Text(n), DATE = a date ('YYYY-MM-DD'),
-- TIME = a time of day ('HH:MM:SS'), DATETIME = both ('YYYY-MM-DD HH:MM:SS').
-- Index names are <Table>_<IndexName>, IndexName being the name a table-type
-- recordset sets in its Index property ("PrimaryKey" for the primary key).
-- Names and descriptions are COLLATE JET, Jet's text order (without regard to
-- case, Latin before Cyrillic letters), which the data-access layer gives
-- every connection; numbers and keys keep byte order, so that their indexes
-- serve ranges and joins. Keep kvshared::NameColumns() the same list.
--
-- Call lists qualify only the columns that occur in more than one table of
-- their join (Razgovori, Izlezni_linii, Korisnici, Lokali and the linked
-- phone book); the columns of Razgovori that conditions name bare (Data,
-- Vreme, Izvor, Destinacija, Dialed, Traenje, Cena) must stay unique to it.

------------------------------------------------------------------------------
-- Calls

-- One row per stored call, added by the capture service.
CREATE TABLE Razgovori (
    Indeks               INTEGER PRIMARY KEY AUTOINCREMENT,
    Data                 DATE,
    Vreme                TIME,
    Izvor                TEXT(8),
    Destinacija          TEXT(8),
    Traenje_na_Zvonenje  INTEGER,
    Traenje              INTEGER,
    Traenje_String       TEXT(9),
    Tip                  TEXT(25) COLLATE JET,
    Charge               BIT NOT NULL DEFAULT 0,
    Dialed               TEXT(32),
    Cena                 CURRENCY,
    Kod                  TEXT(15),
    Centrala             TEXT(50) COLLATE JET
);
CREATE INDEX Razgovori_Data ON Razgovori (Data);
CREATE INDEX Razgovori_Vreme ON Razgovori (Vreme);
CREATE INDEX Razgovori_Data_Vreme ON Razgovori (Data, Vreme);
CREATE INDEX Razgovori_Izvor ON Razgovori (Izvor);
CREATE INDEX Razgovori_Destinacija ON Razgovori (Destinacija);
CREATE INDEX Razgovori_Dialed ON Razgovori (Dialed);
CREATE INDEX Razgovori_Kod ON Razgovori (Kod);

-- One row per run of the capture service: when it started and when it was
-- last known to be running.
CREATE TABLE Periodi_na_snimanje (
    Data_start   DATE,
    Vreme_start  TIME,
    Data_end     DATE,
    Vreme_end    TIME
);
CREATE INDEX Periodi_na_snimanje_Data_start ON Periodi_na_snimanje (Data_start, Vreme_start);

------------------------------------------------------------------------------
-- Directories

-- Outgoing lines, joined to Razgovori.Destinacija.
CREATE TABLE Izlezni_linii (
    Izlezna_linija   TEXT(8),
    Telefonski_broj  TEXT(32),
    Opis             TEXT(100) COLLATE JET
);
CREATE UNIQUE INDEX Izlezni_linii_PrimaryKey ON Izlezni_linii (Izlezna_linija);

-- Holders of accounting (access) codes, joined to Razgovori.Kod.
CREATE TABLE Korisnici (
    Access_code  TEXT(15),
    Ime          TEXT(30) COLLATE JET,
    Zabeleska    TEXT(50)
);
CREATE UNIQUE INDEX Korisnici_PrimaryKey ON Korisnici (Access_code);

-- Departments; Sopstvenik is the parent department (0 or empty: top level).
CREATE TABLE Sektori (
    Sifra       INTEGER PRIMARY KEY AUTOINCREMENT,
    Opis        TEXT(50) COLLATE JET,
    Sopstvenik  INTEGER
);
CREATE INDEX Sektori_Sopstvenik ON Sektori (Sopstvenik);

-- Extensions, joined to Razgovori.Izvor; Sektor is the department (0 or
-- empty: none).
CREATE TABLE Lokali (
    Lokal   TEXT(8),
    Kod     TEXT(25) COLLATE JET,
    Opis    TEXT(50) COLLATE JET,
    Sektor  INTEGER
);
CREATE UNIQUE INDEX Lokali_PrimaryKey ON Lokali (Lokal);
CREATE INDEX Lokali_Sektor ON Lokali (Sektor);

------------------------------------------------------------------------------
-- Tariff zones
--
-- Broj: a dialled-number prefix (full rate), the prefix followed by "*"
-- (reduced rate), "=" and "=*" (defaults), "-" (Sekundi_impuls is the price of
-- one pulse). Pricing reads the five pricing columns by name; the tariff grid
-- shows all six in this order. No unique index: duplicate keys are allowed
-- (the first after sorting wins).
CREATE TABLE Tarifi (
    Broj            TEXT(50),
    Opis            TEXT(50) COLLATE JET,
    Sekundi_impuls  DOUBLE,
    Pocetok         INTEGER,
    Starten_trosok  DOUBLE,
    Prag            INTEGER
);

------------------------------------------------------------------------------
-- Spending limits

-- Kinds of limit source: Pole names the Razgovori column compared with
-- Limit.Izvor; one name column per interface language.
CREATE TABLE Limit_Tip_na_Izvor (
    Sifra       INTEGER PRIMARY KEY,
    Pole        TEXT(50),
    Makedonski  TEXT(50),
    English     TEXT(50)
);

-- Limits. Tip_na_period: 1 from the fixed start Period, 2 to 7 the current
-- hour, day, month, quarter, half-year, year. Komentar, Tekovna_suma and
-- Posledna_proverka are written by the limit check; Tekovna_suma is money,
-- summed exactly; Posledna_proverka keeps the check's own text
-- "MM-DD-YYYY HH:MM:SS" as written.
CREATE TABLE "Limit" (
    Sifra              INTEGER PRIMARY KEY AUTOINCREMENT,
    Tip_na_izvor       INTEGER,
    Izvor              TEXT(50),
    Iznos              CURRENCY,
    Tip_na_period      SMALLINT,
    Period             DATETIME,
    Komentar           TEXT(60),
    Tekovna_suma       CURRENCY,
    Posledna_proverka  TEXT(50)
);

------------------------------------------------------------------------------
-- Program users

-- Access levels 1 to 5 with one name column per interface language; the
-- rows are delivered in Nivo order, which the user editor relies on.
CREATE TABLE Nivoa_na_Pristap (
    Nivo        SMALLINT NOT NULL,
    Makedonski  TEXT(50),
    English     TEXT(50)
);
CREATE UNIQUE INDEX Nivoa_na_Pristap_PrimaryKey ON Nivoa_na_Pristap (Nivo);

-- Users of the desktop application. Login is the scrambled lower-case login;
-- Password holds the stored form of the password (a salted hash).
CREATE TABLE Programski_Korisnici (
    Kod       INTEGER PRIMARY KEY AUTOINCREMENT,
    Login     TEXT(50),
    Password  TEXT(255),
    Opis      TEXT(50) COLLATE JET,
    Nivo      SMALLINT
);
CREATE INDEX Programski_Korisnici_Login ON Programski_Korisnici (Login);

-- At most one row: the user who starts the desktop application without the
-- login window, with its keyed tag.
CREATE TABLE Programski_Korisnici_bez_Lozinka (
    Login         TEXT(50),
    Avtorizacija  TEXT(255)
);

------------------------------------------------------------------------------
-- Exchange profiles and call types

-- One row per exchange type (Sifra its key), chosen by its name Tip. A1..J2
-- are the position pairs of the record fields A date, B time, C extension,
-- D line, E dialled number, F duration, G accounting code, H call-type code,
-- I exchange price or pulses, J ring time: start column and length in the
-- fixed layout (a start of 0 reads nothing), field number from 1 to 100
-- (X1 only) when Tab_Delimited is set (the fields are then separated by a
-- Tab or a space, each one a field, and every letter needs its number). The
-- four masks (Time_Format, Date_Format, Duration_Format, Ring_Time_Format)
-- use capital letters as placeholders (Y M D, H M S T), every other
-- character must match, and a line whose date or time does not fit its mask
-- is not stored.
--
-- The price:
--   Cena_od_Centrala             1: every call, charged or not, costs what
--                                the exchange printed in field I. 0: a
--                                charged call is priced from the tariff
--                                zones (Tarifi), a call that is not charged
--                                costs 0.
--   Cena_od_Centrala_vo_Impulsi  with Cena_od_Centrala 1: field I holds a
--                                count of meter pulses, which costs that
--                                many times the price of one pulse (the
--                                tariff row "-"). 0: field I holds money.
--
-- The serial link (the service's side of it):
--   Init_String, Send_Init_String  with Send_Init_String 1, Init_String and
--                                CR LF are sent to the exchange each time
--                                the port opens (as a switch-on command).
--   Use_Line_Limits              1: every piece of text received is answered
--                                at once, as the entries below say. 0:
--                                nothing is sent back, whatever they hold.
--   EOL                          the end of the exchange's records, which
--                                the answers look for: char(13, 10) for CR
--                                LF, char(10) for an exchange that ends its
--                                records with LF alone. The records are cut
--                                at their line end (LF, or CR) whatever EOL
--                                holds.
--   Send_ENQ_String, ACK_String  with Send_ENQ_String 1 (as a number: not 0),
--                                ACK_String is sent for every EOL received.
--   Send_ACK_String, ENQ_String  with Send_ACK_String 1, ENQ_String is sent
--                                for every ACK_String that the exchange
--                                itself sends.
--                                The strings are sent as they stand, with
--                                no line end added.
--   BOL                          a begin-of-line string: kept, and used by
--                                nothing.
CREATE TABLE Telefonski_centrali (
    Sifra                        INTEGER PRIMARY KEY AUTOINCREMENT,
    Tip                          TEXT(50) COLLATE JET,
    A1 SMALLINT, A2 SMALLINT,
    B1 SMALLINT, B2 SMALLINT,
    C1 SMALLINT, C2 SMALLINT,
    D1 SMALLINT, D2 SMALLINT,
    E1 SMALLINT, E2 SMALLINT,
    F1 SMALLINT, F2 SMALLINT,
    G1 SMALLINT, G2 SMALLINT,
    H1 SMALLINT, H2 SMALLINT,
    I1 SMALLINT, I2 SMALLINT,
    J1 SMALLINT, J2 SMALLINT,
    Tab_Delimited                BIT NOT NULL DEFAULT 0,
    Cena_od_Centrala             BIT NOT NULL DEFAULT 0,
    Cena_od_Centrala_vo_Impulsi  BIT NOT NULL DEFAULT 0,
    Time_Format                  TEXT(50),
    Date_Format                  TEXT(50),
    Duration_Format              TEXT(50),
    Ring_Time_Format             TEXT(50),
    Init_String                  TEXT(50),
    Send_Init_String             BIT NOT NULL DEFAULT 0,
    ENQ_String                   TEXT(50),
    Send_ENQ_String              BIT NOT NULL DEFAULT 0,
    ACK_String                   TEXT(50),
    Send_ACK_String              BIT NOT NULL DEFAULT 0,
    BOL                          TEXT(50),
    EOL                          TEXT(50),
    Use_Line_Limits              BIT NOT NULL DEFAULT 0
);
CREATE INDEX Telefonski_centrali_Tip ON Telefonski_centrali (Tip);

-- Call types of each profile (Sifra the row's key, Centrala the profile's
-- Sifra): the code the exchange writes into field H, whether such calls are
-- charged, a name per interface language and whether the capture service
-- stores them. A record takes the first type whose code occurs in its field
-- H, the longer codes tried first (so "OUT" before "O"). A field H that
-- holds none of the codes (or nothing) is stored as the built-in type
-- "Unknown type" ("Непознат тип", message 110 of Poraki), charged: priced,
-- and counted among the outgoing calls.
CREATE TABLE Tip_na_Razgovor (
    Sifra       INTEGER PRIMARY KEY AUTOINCREMENT,
    Centrala    INTEGER,
    Kod         TEXT(15),
    Charge      BIT NOT NULL DEFAULT 0,
    Makedonski  TEXT(50),
    English     TEXT(50),
    Log         BIT NOT NULL DEFAULT 0
);
CREATE INDEX Tip_na_Razgovor_Centrala ON Tip_na_Razgovor (Centrala);

------------------------------------------------------------------------------
-- The capture service's message catalogue and language fonts (its own
-- numbers, independent of the desktop application's). Sifra must stay the
-- first column of Poraki: the setup tool offers every later column as an
-- interface language.
CREATE TABLE Poraki (
    Sifra       INTEGER,
    Makedonski  TEXT(255),
    English     TEXT(255)
);
CREATE UNIQUE INDEX Poraki_Sifra ON Poraki (Sifra);

CREATE TABLE Poraki_Font (
    Jazik         TEXT(50),
    Font          TEXT(50),
    Kodna_Strana  SMALLINT,
    Golemina      SMALLINT,
    Bold          BIT NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX Poraki_Font_Jazik ON Poraki_Font (Jazik);

------------------------------------------------------------------------------
-- Saved queries

-- Every call with the name of its accounting-code holder (empty when the
-- code has no holder); the interactive view groups it by Ime.
CREATE VIEW "Razgovori Query" AS
SELECT Razgovori.*, Korisnici.Ime, Korisnici.Zabeleska
FROM Razgovori LEFT JOIN Korisnici ON Korisnici.Access_code = Razgovori.Kod;

-- Every call with the telephone number and description of its outgoing line
-- (empty when the line is not in Izlezni_linii); the interactive view groups
-- it by Destinacija and Telefonski_broj.
CREATE VIEW "Izlezni_linii Query" AS
SELECT Razgovori.*, Izlezni_linii.Telefonski_broj, Izlezni_linii.Opis
FROM Razgovori LEFT JOIN Izlezni_linii ON Izlezni_linii.Izlezna_linija = Razgovori.Destinacija;

-- The capture service keeps the lines it could not store yet in a queue file
-- of its folder; the number of the last queued line it stored is written in
-- the same transaction as that line's row, so a line is never stored twice.
CREATE TABLE Redica_na_Zapisi (
  Posleden INTEGER NOT NULL DEFAULT 0
);

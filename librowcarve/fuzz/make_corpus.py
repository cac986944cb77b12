#!/usr/bin/env python3
"""Writes the fuzz targets' seed inputs: small databases (512-byte pages) in
the layouts the carvers know, with rows deleted, each behind the byte that
picks ROM and version (see CarveFuzzer.cpp)."""
import os
import sqlite3
import sys
import tempfile

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")

SMS4 = ("thread_id INTEGER, address TEXT, person INTEGER, date INTEGER, date_sent INTEGER DEFAULT 0, "
        "protocol INTEGER, read INTEGER DEFAULT 0, status INTEGER DEFAULT -1, type INTEGER, "
        "reply_path_present INTEGER, subject TEXT, body TEXT, service_center TEXT, locked INTEGER DEFAULT 0, "
        "error_code INTEGER DEFAULT 0, seen INTEGER DEFAULT 0")
CALLS = ("number TEXT, date INTEGER, duration INTEGER, type INTEGER, new INTEGER, name TEXT, numbertype INTEGER, "
         "numberlabel TEXT, countryiso TEXT, voicemail_uri TEXT, is_read INTEGER, geocoded_location TEXT, "
         "lookup_uri TEXT, matched_number TEXT, normalized_number TEXT, photo_id INTEGER NOT NULL DEFAULT 0, "
         "formatted_number TEXT, _data TEXT, has_content INTEGER, mime_type TEXT, source_data TEXT, "
         "source_package TEXT, state INTEGER")
DATA = ("package_id INTEGER, mimetype_id INTEGER NOT NULL, raw_contact_id INTEGER NOT NULL, "
        "is_read_only INTEGER NOT NULL DEFAULT 0, is_primary INTEGER NOT NULL DEFAULT 0, "
        "is_super_primary INTEGER NOT NULL DEFAULT 0, data_version INTEGER NOT NULL DEFAULT 0, data1 TEXT, "
        + ", ".join("data%d TEXT" % i for i in range(2, 16)) + ", "
        + ", ".join("data_sync%d TEXT" % i for i in range(1, 5)))


def extra(n, prefix):
    return "".join(", %s%d INTEGER DEFAULT 0" % (prefix, i) for i in range(n))


def database(statements, body_sizes=(20,)):
    fd, path = tempfile.mkstemp(suffix=".db")
    os.close(fd)
    os.unlink(path)
    db = sqlite3.connect(path)
    db.execute("PRAGMA page_size=512")
    db.execute("PRAGMA secure_delete=OFF")
    for s in statements:
        db.execute(s)
    db.commit()
    db.close()
    data = open(path, "rb").read()
    os.unlink(path)
    return data


def sms_rows(table, n, body):
    out = []
    for i in range(n):
        out.append("INSERT INTO %s (thread_id,address,date,date_sent,read,type,body,service_center) VALUES "
                   "(%d,'555010%d',%d,0,1,%d,'%s','+12063130004')" % (table, i % 3 + 1, i, 1372000000000 + i, 1 + i % 2,
                                                                    body * (1 + i)))
    return out


def call_rows(table, n):
    return ["INSERT INTO %s (number,date,duration,type,new,name,countryiso,geocoded_location,photo_id) VALUES "
            "('555020%d',%d,%d,%d,0,'Ann %d','US','Seattle',0)" % (table, i, 1372000000000 + i, i * 61, 1 + i % 3, i)
            for i in range(n)]


def write(kind, name, selector, data):
    os.makedirs(os.path.join(OUT, kind), exist_ok=True)
    with open(os.path.join(OUT, kind, name), "wb") as f:
        f.write(bytes([selector]) + data)


def main():
    # sms: 16 columns (4.x), 18 (5.0+), 28 and 38 (Samsung); selectors 0, 3, 4, 6
    sms5 = SMS4.replace("locked INTEGER DEFAULT 0, error_code", "locked INTEGER DEFAULT 0, sub_id INTEGER DEFAULT -1, error_code") \
               .replace("seen INTEGER DEFAULT 0", "creator TEXT, seen INTEGER DEFAULT 0")
    for name, cols, selector, long_body in (("aosp4", SMS4, 0, False), ("aosp5", sms5, 3, False),
                                            ("samsung4", SMS4 + extra(12, "s"), 4, False),
                                            ("samsung5", SMS4 + extra(22, "s"), 6, False),
                                            ("overflow", SMS4, 0, True)):
        body = "x" * 700 if long_body else "hello "
        stmts = ["CREATE TABLE sms (_id INTEGER PRIMARY KEY, %s)" % cols] + sms_rows("sms", 6, body)
        if long_body:
            stmts.append("CREATE TABLE pad (b BLOB)")
            stmts.append("INSERT INTO pad VALUES (zeroblob(6000))")
        stmts.append("DELETE FROM sms WHERE _id % 2 = 0")
        write("sms", name, selector, database(stmts))
    # calls: 26 (common), 24 (4.1-4.4 vendor), 55 and 71 (Samsung, no quick test)
    for name, cols, selector in (("common26", CALLS + extra(3, "v"), 0), ("common24", CALLS + extra(1, "v"), 2),
                                 ("samsung_s4", "number TEXT, address TEXT, presentation INTEGER, date INTEGER, duration INTEGER, type INTEGER, new INTEGER, name TEXT, name_reversed TEXT, numbertype INTEGER, numberlabel TEXT, voicemail_uri TEXT, countryiso TEXT, geocoded_location TEXT, m_content TEXT" + extra(40, "s"), 4),
                                 ("samsung_s5", "number TEXT, address TEXT, presentation INTEGER, sim_id INTEGER, date INTEGER, duration INTEGER, type INTEGER, new INTEGER, name TEXT, name_reversed TEXT, numbertype INTEGER, numberlabel TEXT, voicemail_uri TEXT, countryiso TEXT, geocoded_location TEXT, m_content TEXT" + extra(55, "s"), 6)):
        table = "logs" if "samsung" in name else "calls"
        stmts = ["CREATE TABLE %s (_id INTEGER PRIMARY KEY AUTOINCREMENT, %s)" % (table, cols)]
        if "samsung" in name:
            stmts += ["INSERT INTO logs (number,presentation,date,duration,type,new,name,countryiso,geocoded_location) "
                      "VALUES ('555030%d',1,%d,%d,1,0,'Bo %d','KR','Seoul')" % (i, 1372000000000 + i, i, i) for i in range(5)]
        else:
            stmts += call_rows(table, 5)
        stmts.append("DELETE FROM %s WHERE _id = 2" % table)
        write("calls", name, selector, database(stmts))
    stmts = ["CREATE TABLE data (_id INTEGER PRIMARY KEY AUTOINCREMENT, %s)" % DATA]
    for i in range(8):
        stmts.append("INSERT INTO data (mimetype_id, raw_contact_id, is_primary, data1) VALUES (%d, %d, %d, 'value %d')"
                     % ((1, 3, 5, 7)[i % 4], i // 2, i % 2, i))
    stmts.append("DELETE FROM data WHERE _id % 3 = 0")
    write("contacts", "data4", 0, database(stmts))
    return 0


if __name__ == "__main__":
    sys.exit(main())

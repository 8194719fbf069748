/*
 * Builds the catalogue of the six local tables: each Make function fills a TableDef with the
 * table's name, file and schema, its schema-qualified CREATE TABLE text, its index statements and
 * a column count that matches the columns the text declares. TableDefs() builds the list once and
 * keeps it; FindTable looks a name up in it without regard to case.
 */
#include "core/table_schema.h"

namespace {

// Example: ("int", 1, 3, "INTEGER") gives "int1 INTEGER, int2 INTEGER, int3 INTEGER"; from greater
// than to gives an empty text.
QString Numbered(const QString &prefix, int from, int to, const QString &type) {
    QStringList cols;
    for (int i = from; i <= to; ++i)
        cols << prefix + QString::number(i) + QLatin1Char(' ') + type;
    return cols.join(QStringLiteral(", "));
}

TableDef MakeSetup() {
    // Fields in order are name, file, schema, an empty create text and index list filled below,
    // and the column count: 18 is key1 and key2, int1 to int8 and value1 to value8.
    TableDef t{QStringLiteral("Setup"), QStringLiteral("SQLMTSetup.bin"), QStringLiteral("db_setup"),
               {}, {}, 18};
    // The primary key keeps one row per (key1, key2) pair; IF NOT EXISTS leaves a table already in
    // the file as it is.
    t.createSql = QStringLiteral("CREATE TABLE IF NOT EXISTS db_setup.Setup ("
                                 "key1 VARCHAR(20) NOT NULL, key2 VARCHAR(20) NOT NULL, ") +
                  Numbered(QStringLiteral("int"), 1, 8, QStringLiteral("INTEGER DEFAULT 0")) +
                  QStringLiteral(", ") + Numbered(QStringLiteral("value"), 1, 8, QStringLiteral("VARCHAR(100)")) +
                  QStringLiteral(", CONSTRAINT PK_SETUP PRIMARY KEY (key1, key2))");
    return t;
}

TableDef MakeAddrMaster() {
    // 13 columns: code, addr, sido, gugun, dong, ri, datatype, int1 to int3 and value1 to value3.
    TableDef t{QStringLiteral("AddrMaster"), QStringLiteral("SQLMTAddrMaster.bin"),
               QStringLiteral("db_addrmaster"), {}, {}, 13};
    t.createSql = QStringLiteral(
        "CREATE TABLE IF NOT EXISTS db_addrmaster.AddrMaster ("
        "code VARCHAR(15), addr VARCHAR(140), sido VARCHAR(10) COLLATE NOCASE, "
        "gugun VARCHAR(40) COLLATE NOCASE, dong VARCHAR(40) COLLATE NOCASE, "
        "ri VARCHAR(50) COLLATE NOCASE, datatype CHAR(1) DEFAULT '1', "
        "int1 INTEGER DEFAULT 0, int2 INTEGER DEFAULT 0, int3 INTEGER DEFAULT 0, "
        "value1 VARCHAR(100), value2 VARCHAR(100), value3 VARCHAR(100))");
    // One index over the four region columns in order, so a lookup that fixes sido, then gugun and
    // further can use it; NOCASE matches the columns' own collation.
    t.indexSql = {QStringLiteral("CREATE INDEX IF NOT EXISTS db_addrmaster.idx_addrmaster ON AddrMaster "
                                 "(sido COLLATE NOCASE, gugun COLLATE NOCASE, dong COLLATE NOCASE, ri COLLATE NOCASE)")};
    return t;
}

TableDef MakeAddrDetail() {
    // Six columns: code, dcode, daddr, dbunji, gno and dcho.
    TableDef t{QStringLiteral("AddrDetail"), QStringLiteral("SQLMTAddrDetail.bin"),
               QStringLiteral("db_addrdetail"), {}, {}, 6};
    t.createSql = QStringLiteral(
        "CREATE TABLE IF NOT EXISTS db_addrdetail.AddrDetail ("
        "code VARCHAR(15) COLLATE NOCASE, dcode VARCHAR(10) COLLATE NOCASE, "
        "daddr VARCHAR(80) COLLATE NOCASE, dbunji VARCHAR(40) COLLATE NOCASE, "
        "gno VARCHAR(6) COLLATE NOCASE DEFAULT '0', dcho VARCHAR(80))");
    // One index per lookup column; icx_gno has the same name as AddrGroup's index, which is
    // allowed because each lives in its own attached schema.
    t.indexSql = {
        QStringLiteral("CREATE INDEX IF NOT EXISTS db_addrdetail.icx_addrdetail ON AddrDetail "
                       "(daddr COLLATE NOCASE, dbunji COLLATE NOCASE)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS db_addrdetail.icx_dcode ON AddrDetail (dcode COLLATE NOCASE)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS db_addrdetail.icx_code ON AddrDetail (code COLLATE NOCASE)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS db_addrdetail.icx_gno ON AddrDetail (gno COLLATE NOCASE)")};
    return t;
}

TableDef MakeAddrGroup() {
    TableDef t{QStringLiteral("AddrGroup"), QStringLiteral("SQLMTAddrGroup.bin"),
               QStringLiteral("db_addrgroup"), {}, {}, 2};
    t.createSql = QStringLiteral("CREATE TABLE IF NOT EXISTS db_addrgroup.AddrGroup ("
                                 "gno VARCHAR(6) COLLATE NOCASE, gname VARCHAR(40))");
    t.indexSql = {QStringLiteral("CREATE INDEX IF NOT EXISTS db_addrgroup.icx_gno ON AddrGroup (gno COLLATE NOCASE)")};
    return t;
}

TableDef MakeMember() {
    // 17 columns: m_no, m_tel1 to m_tel5, and the eleven address, note, position, date and sale
    // columns.
    TableDef t{QStringLiteral("MEMBER"), QStringLiteral("SQLMTMember.bin"), QStringLiteral("db_member"),
               {}, {}, 17};
    t.createSql = QStringLiteral("CREATE TABLE IF NOT EXISTS db_member.MEMBER (m_no INTEGER NOT NULL, ") +
                  Numbered(QStringLiteral("m_tel"), 1, 5, QStringLiteral("VARCHAR(20) COLLATE NOCASE")) +
                  QStringLiteral(", m_addr1 VARCHAR(250), m_addr2 VARCHAR(60), m_addr3 VARCHAR(250), "
                                 "m_newaddr1 VARCHAR(100), m_newaddr2 VARCHAR(100), m_bigo VARCHAR(250), "
                                 "m_mapx VARCHAR(20), m_mapy VARCHAR(20), m_regdate VARCHAR(20), "
                                 "m_ansim VARCHAR(20), m_saleno VARCHAR(20) COLLATE NOCASE, "
                                 "CONSTRAINT PK_MEMBER PRIMARY KEY (m_no))");
    // For i = 1 this gives "IDX_M_TEL1 ON MEMBER (M_TEL1 COLLATE NOCASE)"; the upper-case names
    // match the lower-case columns because SQLite compares names without case.
    for (int i = 1; i <= 5; ++i) {
        const QString n = QString::number(i);
        t.indexSql << QStringLiteral("CREATE INDEX IF NOT EXISTS db_member.IDX_M_TEL%1 ON MEMBER "
                                     "(M_TEL%1 COLLATE NOCASE)").arg(n);
    }
    // The sale number has its own index so a search by it does not scan the table.
    t.indexSql << QStringLiteral("CREATE INDEX IF NOT EXISTS db_member.IDX_SALENO ON MEMBER "
                                 "(M_SALENO COLLATE NOCASE)");
    return t;
}

TableDef MakeTelList() {
    // Eleven columns, TL_TEL through TL_REGDATE.
    TableDef t{QStringLiteral("TELLIST"), QStringLiteral("SQLMTTelList.bin"), QStringLiteral("db_tellist"),
               {}, {}, 11};
    t.createSql = QStringLiteral(
        "CREATE TABLE IF NOT EXISTS db_tellist.TELLIST ("
        "TL_TEL VARCHAR(20) NOT NULL COLLATE NOCASE, TL_BLOCK VARCHAR(5), TL_LINE VARCHAR(5), "
        "TL_ADDR1 VARCHAR(250), TL_ADDR2 VARCHAR(60), TL_ADDR3 VARCHAR(250), "
        "TL_NEWADDR1 VARCHAR(100), TL_NEWADDR2 VARCHAR(100), TL_MAPX VARCHAR(20), TL_MAPY VARCHAR(20), "
        "TL_REGDATE VARCHAR(20) COLLATE NOCASE)");
    // The last index names no collation, so it takes TL_REGDATE's declared NOCASE and keeps the
    // dates in descending order.
    t.indexSql = {
        QStringLiteral("CREATE INDEX IF NOT EXISTS db_tellist.IDX_TL_TEL ON TELLIST (TL_TEL COLLATE NOCASE)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS db_tellist.IDX_TL_DATE ON TELLIST (TL_REGDATE COLLATE NOCASE)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS db_tellist.IDX_TL_DATE_D ON TELLIST (TL_REGDATE DESC)")};
    return t;
}

} // namespace

// A function-local static is built once, on the first call, in the order the header promises;
// pointers into it stay valid for the whole run.
const QList<TableDef> &TableDefs() {
    static const QList<TableDef> defs{MakeSetup(),  MakeAddrMaster(), MakeAddrDetail(),
                                      MakeAddrGroup(), MakeMember(),   MakeTelList()};
    return defs;
}

// A plain scan of the six entries: "member" finds MEMBER, and the address returned points into the
// static list.
const TableDef *FindTable(const QString &name) {
    for (const TableDef &t : TableDefs())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

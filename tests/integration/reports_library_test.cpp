// The conversions, key tools and decryption of the fiscal-memory library, through its C entry
// points in the built shared library, over journals made with the journal's encoder.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include "engine/codepage.h"
#include "engine/util.h"
#include "fiscalmemory/core/library_loader.h"
#include "fiscalmemory/core/mf_file.h"
#include "fiscalmemory/core/signed_file.h"
#include "fiscalmemory/library/aes_container.h"
#include "fiscalmemory/library/talvmfd.h"
#include "tests/integration/reports_journal.h"
#include "tests/support/paths.h"

namespace ordavo::reportstest {
namespace {

// A line of a sales book's totals and of a fiscal-memory report's figures.
std::string Row(const std::string& label, const std::string& value) {
    return label + std::string(20 - label.size(), ' ') + std::string(15 - value.size(), ' ') + value + "\r\n";
}
std::string Amount(const std::string& label, const std::string& value) {
    return label + std::string(24 - label.size(), ' ') + std::string(18 - value.size(), ' ') + value;
}

using CooFn = int (*)(const char*, const char*, int, int, int);
using DateFn = int (*)(const char*, const char*, const char*, const char*);
using WholeFn = int (*)(const char*, const char*);

std::string Read(const std::string& path) {
    std::string s;
    ReadWholeFile(path, s);
    return s;
}
bool Exists(const std::string& path) { return std::filesystem::exists(path); }
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}
// No temporary output files left in the directory.
bool NoTemporaries(const std::string& dir) {
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().find(".part") != std::string::npos) return false;
    return true;
}

class ReportsLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("ORDAVO_LIBRARY_DIR", (test::BinaryDir() + "/bin").c_str(), 1);
        ASSERT_TRUE(lib_.Load(kFiscalLibraryES)) << lib_.error();
        audit_ = dir_.File("MRA_VE0100000001.mra");
        ASSERT_TRUE(fm::WriteAuditFile(audit_, Journal(docs_)));
    }
    template <class F>
    F Fn(const char* name) {
        F f = lib_.Find<F>(name);
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
    int Coo(const char* name, const std::string& out, int user, int first, int last, const std::string& in = {}) {
        return Fn<CooFn>(name)((in.empty() ? audit_ : in).c_str(), out.c_str(), user, first, last);
    }
    int Date(const char* name, const std::string& out, const char* a, const char* b) {
        return Fn<DateFn>(name)(audit_.c_str(), out.c_str(), a, b);
    }
    int Whole(const char* name, const std::string& out, const std::string& in = {}) {
        return Fn<WholeFn>(name)((in.empty() ? audit_ : in).c_str(), out.c_str());
    }

    test::TempDir dir_;
    FiscalLibrary lib_;
    std::vector<JournalDocument> docs_ = SampleDay();
    std::string audit_;
};

TEST_F(ReportsLibrary, TextReportIsThePrintedTextLineForLine) {
    std::string out = dir_.File("r.txt");
    ASSERT_EQ(Whole("TalvGeraTxtTotal", out), 0);
    std::string text = Read(out);
    EXPECT_EQ(text, TextOf(docs_));
    // What the audit-report diagnosis looks for stands where the printer printed it.
    size_t coo = text.find("COO:000003");
    ASSERT_NE(coo, std::string::npos);
    EXPECT_GT(coo - text.rfind("\r\n", coo) - 2, 15u);
    EXPECT_NE(text.find("       REDUCCI\xD3N Z        \r\n"), std::string::npos);
    EXPECT_NE(text.find("BOLETA DE CR\xC9" "DITO O D\xC9" "BITO\r\n2\xAAVIA\r\n"), std::string::npos);
    EXPECT_NE(text.find("ALTERACI\xD3N DE USUARIO\r\n"), std::string::npos);
    EXPECT_EQ(Count(text, "TALVERON        Heron 2 TH           ECF-IF\r\n"), docs_.size() - 1);

    // By COO: the user's own counter; by date: the days.
    ASSERT_EQ(Coo("TalvGeraTxtPorCOO", out, 1, 2, 3), 0);
    EXPECT_EQ(Read(out), docs_[2].text + docs_[3].text);
    ASSERT_EQ(Coo("TalvGeraTxtPorCOO", out, 2, 1, 2), 0);
    EXPECT_EQ(Read(out), docs_[7].text + docs_[8].text);
    ASSERT_EQ(Date("TalvGeraTxtPorData", out, "041226", "311226"), 0);
    EXPECT_EQ(Read(out), TextOf({docs_.begin() + 4, docs_.end()}));
    ASSERT_EQ(Date("TalvGeraTxtPorData", out, "02122026", "03122026"), 0);
    EXPECT_EQ(Read(out), docs_[2].text + docs_[3].text);
    EXPECT_TRUE(NoTemporaries(dir_.path()));
}

TEST_F(ReportsLibrary, RangesAndFilesThatAreRefused) {
    std::string out = dir_.File("refused.txt");
    std::string garbage = dir_.File("garbage.mra"), no_identity = dir_.File("noid.mra");
    ASSERT_TRUE(WriteFileAtomically(garbage, std::string(600000, 'x')));
    ASSERT_TRUE(fm::WriteAuditFile(no_identity, Journal({docs_.begin() + 1, docs_.end()})));
    struct Case {
        const char* what;
        std::function<int()> call;
        int code;
    } cases[] = {
        {"user 0", [&] { return Coo("TalvGeraTxtPorCOO", out, 0, 1, 2); }, 14},
        {"user 256", [&] { return Coo("TalvGeraXmlPorCOO", out, 256, 1, 2); }, 14},
        {"negative COO", [&] { return Coo("TalvGeraMdbPorCOO", out, 1, -1, 2); }, 13},
        {"COO of seven digits", [&] { return Coo("TalvGeraTxtPorCOO", out, 1, 1, 1000000); }, 13},
        {"first COO after last", [&] { return Coo("TalvGeraLibroDeVentasPorCOO", out, 1, 5, 2); }, 15},
        {"no such day", [&] { return Date("TalvGeraTxtPorData", out, "320126", "010226"); }, 3},
        {"seven digits", [&] { return Date("TalvGeraXmlPorData", out, "0101266", "010226"); }, 3},
        {"first date after last", [&] { return Date("TalvGeraMdbPorData", out, "020126", "010126"); }, 12},
        {"missing file", [&] { return Whole("TalvGeraTxtTotal", out, dir_.File("none.mra")); }, 17},
        {"not an audit file", [&] { return Whole("TalvGeraXmlTotal", out, garbage); }, 17},
        {"no identity record", [&] { return Whole("TalvGeraMdbTotal", out, no_identity); }, 2},
        {"output folder missing", [&] { return Whole("TalvGeraTxtTotal", dir_.File("no/r.txt")); }, 4},
        {"database folder missing", [&] { return Whole("TalvGeraMdbTotal", dir_.File("no/r.db")); }, 5},
        {"null audit", [&] { return Fn<WholeFn>("TalvGeraTxtTotal")(nullptr, out.c_str()); }, 9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), c.code) << c.what;
        EXPECT_FALSE(Exists(out)) << c.what;
    }
    EXPECT_TRUE(NoTemporaries(dir_.path()));
}

TEST_F(ReportsLibrary, SignedFileSignatureIsNotReadAsJournal) {
    std::string mpk = dir_.File("MPK.mpk"), out = dir_.File("mpk.txt");
    // A signature block whose bytes would read as a record if they were taken for journal.
    std::string fake = fm::EncodeDocument(Receipt(99, 9));
    fake.resize(256, '\0');
    ASSERT_TRUE(WriteFileAtomically(mpk, fm::AppendSignature(fm::BuildAuditFile(Journal(docs_)), fake)));
    ASSERT_EQ(Whole("TalvGeraTxtTotal", out, mpk), 0);
    EXPECT_EQ(Read(out), TextOf(docs_));
}

std::string Attr(xmlNode* n, const char* name) {
    xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
    std::string s = v ? reinterpret_cast<char*>(v) : "";
    xmlFree(v);
    return s;
}
std::vector<xmlNode*> Children(xmlNode* n, const char* name) {
    std::vector<xmlNode*> out;
    for (xmlNode* c = n->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && std::string(reinterpret_cast<const char*>(c->name)) == name) out.push_back(c);
    return out;
}

TEST_F(ReportsLibrary, XmlHasOneElementPerDocumentWithItsFigures) {
    std::string out = dir_.File("r.xml");
    ASSERT_EQ(Whole("TalvGeraXmlTotal", out), 0);
    xmlDoc* doc = xmlReadFile(out.c_str(), nullptr, XML_PARSE_NONET);
    ASSERT_NE(doc, nullptr);
    xmlNode* root = xmlDocGetRootElement(doc);
    EXPECT_EQ(Attr(root, "serial"), "VE0100000001");
    EXPECT_EQ(Attr(root, "modelo"), "Heron 2 TH");
    auto documents = Children(root, "documento");
    ASSERT_EQ(documents.size(), docs_.size() - 1);
    xmlNode* third = documents[2];  // receipt COO 3: three items of rate 1 and the exempt one
    EXPECT_EQ(Attr(third, "tipo"), "F");
    EXPECT_EQ(Attr(third, "coo"), "3");
    EXPECT_EQ(Attr(third, "usuario"), "1");
    EXPECT_EQ(Attr(third, "fecha"), "03/12/2026");
    EXPECT_EQ(Attr(third, "hora"), "10:15:30");
    auto items = Children(third, "item");
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(Attr(items[0], "descripcion"), "CAF\xC3\x89 & T\xC3\x89");  // UTF-8 once parsed
    EXPECT_EQ(Attr(items[3], "descripcion"), "PAN <dulce>");
    EXPECT_EQ(Attr(items[3], "cantidad"), "2.000");
    EXPECT_EQ(Attr(items[3], "precio"), "0.25");
    auto pays = Children(third, "pago");
    ASSERT_EQ(pays.size(), 1u);
    EXPECT_EQ(Attr(pays[0], "valor"), "3.50");
    auto totals = Children(third, "totales");
    ASSERT_EQ(totals.size(), 1u);
    EXPECT_EQ(Attr(totals[0], "total"), "3.50");
    EXPECT_EQ(Attr(totals[0], "exento"), "0.50");
    ASSERT_EQ(Children(totals[0], "tasa").size(), 1u);
    EXPECT_EQ(Attr(Children(totals[0], "tasa")[0], "valor"), "3.00");
    auto text = Children(third, "texto");
    ASSERT_EQ(text.size(), 1u);
    xmlChar* content = xmlNodeGetContent(text[0]);
    EXPECT_EQ(Cp1252ToUtf8(docs_[3].text), reinterpret_cast<char*>(content));
    xmlFree(content);
    EXPECT_EQ(Attr(documents[5], "tipo"), "Z");
    EXPECT_EQ(Attr(Children(documents[5], "gran_total")[0], "valor"), "999.50");
    xmlFreeDoc(doc);
}

// The first column of every row of a query, as text.
std::vector<std::string> Query(const std::string& db, const std::string& sql) {
    sqlite3* h = nullptr;
    std::vector<std::string> rows;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(h);
        return {"cannot open"};
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) rows.push_back(sqlite3_errmsg(h));
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(st, 0);
        rows.push_back(t ? reinterpret_cast<const char*>(t) : "NULL");
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    return rows;
}
using Rows = std::vector<std::string>;

TEST_F(ReportsLibrary, DatabaseHoldsDocumentsItemsPaymentsAndReductions) {
    std::string db = dir_.File("r.mdb");
    ASSERT_EQ(Whole("TalvGeraMdbTotal", db), 0);
    EXPECT_EQ(Query(db, "SELECT serial || ' ' || modelo FROM impresora"), Rows{"VE0100000001 Heron 2 TH"});
    EXPECT_EQ(Query(db, "SELECT count(*) FROM documentos"), Rows{std::to_string(docs_.size() - 1)});
    EXPECT_EQ(Query(db, "SELECT group_concat(tipo, '') FROM (SELECT tipo FROM documentos ORDER BY id)"),
              Rows{"FFFFCZUF"});
    // Items by their document: receipt COO 4 of user 1 has four items of rate 1 and one exempt.
    EXPECT_EQ(Query(db, "SELECT count(*) || ' ' || sum(i.total) FROM items i JOIN documentos d ON d.id = i.documento "
                        "WHERE d.coo = 4 AND d.usuario = 1"),
              Rows{"5 450"});
    EXPECT_EQ(Query(db, "SELECT descripcion FROM items WHERE codigo = '0001' LIMIT 1"), Rows{"CAF\xC3\x89 & T\xC3\x89"});
    EXPECT_EQ(Query(db, "SELECT sum(valor) FROM pagos"), Rows{"1350"});
    EXPECT_EQ(Query(db, "SELECT sum(valor) FROM tasas_documento WHERE tasa = 1"), Rows{std::to_string(1000 + 150 + 100)});
    EXPECT_EQ(Query(db, "SELECT crz || ' ' || coo || ' ' || fecha || ' ' || gran_total || ' ' || total_dia "
                        "FROM reducciones_z"),
              Rows{"1 6 2026-12-04 99950 1250"});
    EXPECT_EQ(Query(db, "SELECT texto FROM documentos WHERE tipo = 'Z'"), Rows{Cp1252ToUtf8(docs_[6].text)});
    EXPECT_EQ(Query(db, "PRAGMA foreign_key_check"), Rows{});

    // By date: only those days.
    ASSERT_EQ(Date("TalvGeraMdbPorData", db, "051226", "051226"), 0);
    EXPECT_EQ(Query(db, "SELECT group_concat(coo || usuario, ',') FROM documentos"), Rows{"12,22"});
    EXPECT_TRUE(NoTemporaries(dir_.path()));
}

TEST_F(ReportsLibrary, SalesBooksListSalesAndTotalThemByRate) {
    std::string out = dir_.File("sb.txt");
    ASSERT_EQ(Whole("TalvGeraLibroDeVentasTotal", out), 0);
    std::string book = Read(out);
    EXPECT_EQ(book.rfind("LIBRO DE VENTAS\r\n", 0), 0u);
    // Five receipts and the credit note, one line each.
    EXPECT_EQ(Count(book, "CUPON FISCAL"), 5u);
    EXPECT_EQ(Count(book, "BOLETA DE CR\xC9"), 1u);
    EXPECT_NE(book.find("04/12/2026 11:00:00 BOLETA DE CR\xC9" "DITO O D\xC9" "BITO 000005 001"), std::string::npos);
    // Rate 1: 1+2+3+4 and the second user's 1, less the credit note's 1,50.
    EXPECT_NE(book.find(Row("Tasa 01:", "9.50")), std::string::npos) << book;
    EXPECT_NE(book.find(Row("Exento:", "2.50")), std::string::npos);
    EXPECT_NE(book.find(Row("Total de ventas:", "12.00")), std::string::npos);
    EXPECT_NE(book.find(Row("Notas de credito:", "1")), std::string::npos);

    ASSERT_EQ(Coo("TalvGeraLibroDeVentasPorCOORD", out, 1, 1, 2), 0);
    book = Read(out);
    EXPECT_EQ(book.rfind("LIBRO DE VENTAS RD\r\n", 0), 0u);
    EXPECT_EQ(Count(book, "FACTURA   "), 2u);
    EXPECT_NE(book.find("BASES ITBIS POR TASA"), std::string::npos);
    EXPECT_NE(book.find(Row("Total de ventas:", "4.00")), std::string::npos);
}

TEST_F(ReportsLibrary, MonthlyBookTakesEveryFileOfTheBarList) {
    auto monthly = Fn<WholeFn>("TalvGeraLibroMensualDeVentas");
    std::string second = dir_.File("second.mra"), out = dir_.File("month.txt");
    ASSERT_TRUE(fm::WriteAuditFile(second, Journal({Identity("VE0100000002"), Receipt(7, 20, 1, 10)})));
    struct Case {
        std::string list;
        int code;
        size_t receipts;
    } cases[] = {
        {audit_ + "|" + second + "|", 0, 6},
        {audit_ + "|" + second, 0, 6},      // the last path without its bar
        {second + "||" + second + "|", 0, 2},  // an empty entry is passed over
        {"|", 9, 0},
        {"", 9, 0},
        {audit_ + "|" + dir_.File("missing.mra") + "|", 17, 0},
    };
    for (const Case& c : cases) {
        std::remove(out.c_str());
        EXPECT_EQ(monthly(c.list.c_str(), out.c_str()), c.code) << c.list;
        if (c.code != 0) {
            EXPECT_FALSE(Exists(out)) << c.list;
            continue;
        }
        std::string book = Read(out);
        EXPECT_EQ(Count(book, "FACTURA   "), c.receipts) << c.list;
        EXPECT_EQ(book.rfind("LIBRO MENSUAL DE VENTAS\r\n", 0), 0u);
    }
    ASSERT_EQ(monthly((audit_ + "|" + second + "|").c_str(), out.c_str()), 0);
    std::string book = Read(out);
    EXPECT_LT(book.find("Archivo: " + audit_), book.find("Archivo: " + second));
    EXPECT_NE(book.find("Serial: VE0100000002"), std::string::npos);
    EXPECT_NE(book.find(Row("Total de ventas:", "22.50")), std::string::npos) << book;
}

fm::FiscalMemory SampleFiscalMemory() {
    fm::FiscalMemory mf;
    mf.serial = "VE0100000001";
    mf.model = "Heron 2 TH";
    for (uint32_t i = 1; i <= 5; ++i) {
        fm::ZReduction z;
        z.crz = i;
        z.coo = 10 * i;
        z.year = 2026;
        z.month = 11;
        z.day = static_cast<int>(10 + i);
        z.hour = 23;
        z.day_total = 1000 * i;
        z.grand_total = 1000 * i * (i + 1) / 2;
        z.rate_totals[0] = 800 * i;
        z.exempt = 200 * i;
        mf.reductions.push_back(z);
    }
    return mf;
}

TEST_F(ReportsLibrary, FiscalMemoryReportByNumberOrDateNormalOrSimplified) {
    auto report = Fn<int (*)(const char*, const char*, const char*, const char*, const char*)>("TalvRelatorioMFTxt");
    std::string mf = dir_.File("MF.mf"), mfk = dir_.File("MFK.mfk"), out = dir_.File("mf.txt");
    std::string bytes = fm::EncodeFiscalMemory(SampleFiscalMemory());
    ASSERT_TRUE(WriteFileAtomically(mf, bytes));
    ASSERT_TRUE(WriteFileAtomically(mfk, fm::AppendSignature(bytes, std::string(256, 'S'))));
    struct Case {
        std::string file, kind, first, last;
        int code;
        std::vector<std::string> present, absent;
    } cases[] = {
        {mf, "C", "000002", "000003", 0, {"CRZ: 000002  COO: 000020  Fecha: 12/11/2026", "CRZ: 000003", Amount("  Venta:", "50.00")}, {"CRZ: 000001", "CRZ: 000004"}},
        {mfk, "D", "141126", "151126", 0, {"CRZ: 000004", "CRZ: 000005", Amount("  Gran total final:", "150.00")}, {"CRZ: 000003"}},
        {mf, "c", "000001", "000005", 0, {"SIMPLIFICADA", "000005 000050 15/11/2026 23:00:00"}, {"CRZ: 0000"}},
        {mf, "d", "01112026", "30112026", 0, {Amount("  Reducciones:", "5")}, {}},
        {mf, "X", "000001", "000002", 11, {}, {}},
        {mf, "C", "000003", "000001", 15, {}, {}},
        {mf, "C", "12a", "000001", 9, {}, {}},
        {mf, "D", "301126", "011126", 12, {}, {}},
        {mf, "D", "310226", "011126", 3, {}, {}},
        {audit_, "C", "000001", "000002", 17, {}, {}},
    };
    for (const Case& c : cases) {
        std::remove(out.c_str());
        EXPECT_EQ(report(c.file.c_str(), out.c_str(), c.kind.c_str(), c.first.c_str(), c.last.c_str()), c.code)
            << c.kind << c.first;
        std::string text = Read(out);
        EXPECT_EQ(Exists(out), c.code == 0);
        for (const std::string& p : c.present) EXPECT_NE(text.find(p), std::string::npos) << c.kind << ": " << p << "\n" << text;
        for (const std::string& a : c.absent) EXPECT_EQ(text.find(a), std::string::npos) << c.kind << ": " << a;
    }
}

TEST_F(ReportsLibrary, TypeERecordsOfEitherMemory) {
    using PartialFn = int (*)(const char*, const char*, const char*, const char*, const char*, const char*, const char*,
                              const char*, const char*, const char*, const char*, const char*, const char*, const char*,
                              const char*, const char*, const char*, const char*, const char*, const char*, const char*,
                              const char*);
    auto partial = Fn<PartialFn>("TalvGeraRegistrosParciaisTipoE");
    auto whole = Fn<int (*)(const char*, const char*, const char*, const char*)>("TalvGeraRegistrosTipoE");
    std::string mf = dir_.File("MF.mfk"), out = dir_.File("e_rf.txt");
    ASSERT_TRUE(WriteFileAtomically(mf, fm::EncodeFiscalMemory(SampleFiscalMemory())));
    auto call = [&](const std::string& in, const char* sel, const char* a, const char* b, const char* source) {
        return partial(in.c_str(), out.c_str(), sel, a, b, "", "", "", source, "", "", "", "", "", "", "", "", "", "", "",
                       "", "");
    };
    auto lines = [&](const char* prefix) {
        std::vector<std::string> v;
        std::string t = Read(out);
        for (size_t p = 0; p < t.size();) {
            size_t e = t.find("\r\n", p);
            std::string l = t.substr(p, e - p);
            if (l.rfind(prefix, 0) == 0) v.push_back(l);
            p = e + 2;
        }
        return v;
    };
    ASSERT_EQ(call(audit_, "1", "000002", "000003", "1"), 0);
    auto e2 = lines("E02");
    // COO 2 and 3 of user 1 and COO 2 of user 2.
    ASSERT_EQ(e2.size(), 3u);
    EXPECT_EQ(e2[0].substr(0, 39), "E02VE0100000001        F000002000001001");
    EXPECT_EQ(lines("E03").size(), 3u + 4u + 2u);
    EXPECT_EQ(lines("E99")[0], "E99VE0100000001        000000000000000003000000009");
    EXPECT_EQ(lines("E00")[0].substr(43), "C0000000200000003");

    ASSERT_EQ(call(mf, "0", "121126", "131126", "0"), 0);
    auto e1 = lines("E01");
    ASSERT_EQ(e1.size(), 2u);
    EXPECT_EQ(e1[0].substr(0, 49), "E01VE0100000001        00000200002020261112230000");
    EXPECT_EQ(e1[0].size(), 49u + 22u * 18u);

    ASSERT_EQ(whole(mf.c_str(), out.c_str(), "0", "1"), 0);
    EXPECT_EQ(lines("E01").size(), 5u);
    ASSERT_EQ(whole(audit_.c_str(), out.c_str(), "1", "1"), 0);
    EXPECT_EQ(lines("E02").size(), docs_.size() - 1);

    std::remove(out.c_str());
    EXPECT_EQ(call(audit_, "1", "000003", "000002", "1"), 15);
    EXPECT_EQ(call(audit_, "0", "010126", "999999", "1"), 3);
    EXPECT_EQ(call(audit_, "2", "000001", "000002", "1"), 11);
    EXPECT_EQ(call(audit_, "1", "000001", "000002", "7"), 9);
    EXPECT_EQ(call(mf, "1", "000001", "000002", "1"), 17);  // a fiscal memory is no audit file
    EXPECT_FALSE(Exists(out));
}

TEST_F(ReportsLibrary, IdentificationOfAnAuditFile) {
    std::string out = dir_.File("id.txt");
    ASSERT_EQ(Whole("TalvIdentificaMAArchivo", out), 0);
    std::string t = Read(out);
    for (const char* want : {"Serial:                VE0100000001\r\n", "Modelo:                Heron 2 TH\r\n",
                             "Documentos:            8\r\n", "Fecha inicial:         01/12/2026\r\n",
                             "Fecha final:           05/12/2026\r\n", "Usuarios:              001 002\r\n",
                             "Reducciones Z:         1\r\n", "Tipo:                  MRA\r\n"})
        EXPECT_NE(t.find(want), std::string::npos) << want << t;
    EXPECT_EQ(Whole("TalvIdentificaMAArchivo", out, dir_.File("none")), 17);
}

TEST_F(ReportsLibrary, KeysAuthenticateAndValidateATextFile) {
    auto gen = Fn<int (*)(const char*, const char*)>("TalvGenerateKeys");
    auto auth = Fn<int (*)(const char*, const char*, const char*)>("TalvAutentificationDLLKeys");
    auto check = Fn<int (*)(const char*, const char*)>("TalvValidationDLLKeys");
    std::string pub = dir_.File("k.pub"), prv = dir_.File("k.prv"), pub2 = dir_.File("k2.pub"), prv2 = dir_.File("k2.prv");
    std::string text = dir_.File("lectura.txt"), txk = dir_.File("lectura.txk");
    ASSERT_EQ(gen(pub.c_str(), prv.c_str()), 0);
    ASSERT_EQ(gen(pub2.c_str(), prv2.c_str()), 0);
    EXPECT_NE(Read(pub).find("-----BEGIN PUBLIC KEY-----"), std::string::npos);
    EXPECT_NE(Read(prv).find("-----BEGIN PRIVATE KEY-----"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(prv.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);  // the private key is the owner's alone

    ASSERT_TRUE(WriteFileAtomically(text, "LECTURA X\r\nVenta: 123,45\r\n"));
    ASSERT_EQ(auth(text.c_str(), txk.c_str(), pub.c_str()), 0);
    EXPECT_EQ(Read(txk).rfind("LECTURA X\r\nVenta: 123,45\r\n", 0), 0u);
    EXPECT_EQ(check(txk.c_str(), prv.c_str()), 0);
    EXPECT_EQ(check(txk.c_str(), prv2.c_str()), 255);  // another key pair

    std::string signed_bytes = Read(txk);
    for (size_t at : {size_t{7}, signed_bytes.size() - 100, signed_bytes.size() - 1}) {
        std::string changed = signed_bytes;
        changed[at] ^= 0x01;
        ASSERT_TRUE(WriteFileAtomically(txk, changed));
        EXPECT_EQ(check(txk.c_str(), prv.c_str()), 255) << "byte " << at;
    }
    EXPECT_EQ(check(text.c_str(), prv.c_str()), 255);  // never authenticated
    EXPECT_EQ(check(dir_.File("none.txk").c_str(), prv.c_str()), 17);
    EXPECT_EQ(check(txk.c_str(), pub.c_str()), 22);   // a public key where the private one goes
    EXPECT_EQ(auth(text.c_str(), txk.c_str(), text.c_str()), 22);
    EXPECT_EQ(auth(dir_.File("none.txt").c_str(), txk.c_str(), pub.c_str()), 4);
}

TEST_F(ReportsLibrary, EncryptedXmlOpensOnlyWhole) {
    auto decrypt = Fn<int (*)(const char*, const char*)>("TalvDescriptografaXmlAES");
    std::string plain = "<?xml version=\"1.0\"?>\r\n<memoria_auditoria serial=\"VE0100000001\"/>\r\n";
    plain += std::string(200000, 'x');  // more than one piece of the decryption
    std::string enc = dir_.File("MA.enc"), out = dir_.File("MA.xml");
    std::string container = mfd::EncryptXmlContainer(plain, "VE0100000001");
    ASSERT_FALSE(container.empty());
    ASSERT_TRUE(WriteFileAtomically(enc, container));
    ASSERT_EQ(decrypt(enc.c_str(), out.c_str()), 0);
    EXPECT_EQ(Read(out), plain);

    std::remove(out.c_str());
    std::map<std::string, std::string> bad = {
        {"cut short", container.substr(0, container.size() - 1)},
        {"header only", container.substr(0, 40)},
        {"empty", ""},
        {"longer", container + "x"},
    };
    for (size_t at : {size_t{12}, size_t{30}, container.size() / 2, container.size() - 3}) {
        std::string c = container;
        c[at] ^= 0x20;
        bad["byte " + std::to_string(at)] = c;
    }
    for (const auto& [what, bytes] : bad) {
        ASSERT_TRUE(WriteFileAtomically(enc, bytes));
        EXPECT_EQ(decrypt(enc.c_str(), out.c_str()), 17) << what;
        EXPECT_FALSE(Exists(out)) << what;
    }
    EXPECT_TRUE(NoTemporaries(dir_.path()));
}

}  // namespace
}  // namespace ordavo::reportstest

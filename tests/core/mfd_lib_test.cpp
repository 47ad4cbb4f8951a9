// The fiscal-memory library's pieces without a printer: the protocol's frames and answer
// parsers, the Z-validation text, the signed-file check on bad files, the output file, the
// result messages, and the simulator's state with its journal and keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "engine/util.h"
#include "fiscalmemory/core/result_messages.h"
#include "fiscalmemory/core/signed_file.h"
#include "fiscalmemory/library/crypto.h"
#include "fiscalmemory/library/downloads.h"
#include "fiscalmemory/library/output_file.h"
#include "fiscalmemory/library/protocol.h"
#include "fiscalmemory/library/z_validation.h"
#include "sim/state.h"
#include "tests/support/paths.h"

namespace ordavo::mfd {
namespace {

using test::TempDir;

Bytes Block(uint32_t number, const std::string& bytes) {
    Bytes b;
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(number >> (8 * i)));
    b.push_back(static_cast<uint8_t>(bytes.size() & 0xFF));
    b.push_back(static_cast<uint8_t>(bytes.size() >> 8));
    b.insert(b.end(), bytes.begin(), bytes.end());
    const uint32_t crc = BlockCrc(b.data(), b.size());
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    return b;
}

TEST(MfdProtocol, FrameIsLikeEveryOtherCommand) {
    EXPECT_EQ(HexBytes(BuildFrame({0x3E, 0x60, 0x01}).data(), 9), "02 06 00 1B 3E 60 01 BA 00");
    Bytes payload(300, 0xFF);
    const Bytes f = BuildFrame(payload);
    ASSERT_EQ(f.size(), 306u);
    EXPECT_EQ(f[1] | (f[2] << 8), 303);
    const unsigned sum = 0x1B + 300 * 0xFF;
    EXPECT_EQ(f[304] | (f[305] << 8), static_cast<int>(sum & 0xFFFF));
}

TEST(MfdProtocol, BlockAnswersAreCheckedWhole) {
    const Bytes good = Block(7, "abcdef");
    std::string bytes;
    ASSERT_TRUE(ParseBlock(good.data(), good.size(), 7, 6, &bytes));
    EXPECT_EQ(bytes, "abcdef");
    // A filled block: 4096 bytes 0xFF carried as one.
    Bytes fill{9, 0, 0, 0, 0x00, 0x10 | 0x80, 0xFF};
    const uint32_t crc = BlockCrc(fill.data(), fill.size());
    for (int i = 0; i < 4; ++i) fill.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    ASSERT_TRUE(ParseBlock(fill.data(), fill.size(), 9, 4096, &bytes));
    EXPECT_EQ(bytes, std::string(4096, '\xFF'));
    EXPECT_FALSE(ParseBlock(fill.data(), fill.size(), 9, 4095, nullptr));
    struct Case {
        const char* what;
        Bytes b;
        uint32_t number;
        size_t length;
    } cases[] = {
        {"another number", good, 8, 6},
        {"another length", good, 7, 5},
        {"cut short", Bytes(good.begin(), good.end() - 1), 7, 6},
        {"a byte too many", [&] { Bytes b = good; b.push_back(0); return b; }(), 7, 6},
        {"damaged data", [&] { Bytes b = good; b[8] ^= 1; return b; }(), 7, 6},
        {"damaged CRC", [&] { Bytes b = good; b.back() ^= 0x80; return b; }(), 7, 6},
        {"empty", {}, 7, 6},
        {"length field lies", [&] { Bytes b = Block(7, "abcdef"); b[4] = 0xFF; b[5] = 0xFF; return b; }(), 7, 65535},
    };
    for (const Case& c : cases) EXPECT_FALSE(ParseBlock(c.b.data(), c.b.size(), c.number, c.length, nullptr)) << c.what;
}

TEST(MfdProtocol, DownloadInfoMustDescribeItsBlocks) {
    auto info = [](uint8_t reason, uint8_t flags, uint16_t block, uint32_t size, uint32_t blocks, uint16_t sig) {
        Bytes b{reason, flags, static_cast<uint8_t>(block), static_cast<uint8_t>(block >> 8)};
        for (uint32_t v : {size, blocks})
            for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        b.push_back(static_cast<uint8_t>(sig));
        b.push_back(static_cast<uint8_t>(sig >> 8));
        b.push_back(0);
        b.push_back(0);
        return b;
    };
    DownloadInfo i;
    Bytes ok = info(0, 1, 4096, 10000, 3, 256);
    ASSERT_TRUE(ParseDownloadInfo(ok.data(), ok.size(), &i));
    EXPECT_EQ(i.size, 10000u);
    EXPECT_EQ(i.blocks, 3u);
    EXPECT_TRUE(i.signed_content);
    for (const Bytes& bad : {info(0, 0, 4096, 10000, 2, 0), info(0, 0, 0, 10, 0, 0), info(0, 1, 4096, 1, 1, 0),
                             info(0, 1, 4096, 1, 1, 5000), Bytes(15, 0)})
        EXPECT_FALSE(ParseDownloadInfo(bad.data(), bad.size(), &i)) << HexBytes(bad.data(), bad.size());
    Bytes refused = info(5, 0, 4096, 0, 0, 0);
    ASSERT_TRUE(ParseDownloadInfo(refused.data(), refused.size(), &i));
    EXPECT_EQ(OpenReasonCode(i.reason, RangeKind::kDate), 12);
    EXPECT_EQ(OpenReasonCode(i.reason, RangeKind::kNumber), 15);
    EXPECT_EQ(OpenReasonCode(kReasonFirst, RangeKind::kDate), 3);
    EXPECT_EQ(OpenReasonCode(kReasonFirst, RangeKind::kNumber), 13);
    EXPECT_EQ(OpenReasonCode(kReasonEmpty, RangeKind::kWhole), 6);
    EXPECT_EQ(OpenReasonCode(200, RangeKind::kWhole), 21);
}

TEST(MfdProtocol, OpenParametersCarryTheRange) {
    DownloadRequest r = RequestOf(Content::kAuditJournal, RangeKind::kDate, "011226", "31122026");
    r.sign = true;
    const Bytes p = OpenParameters(r);
    EXPECT_EQ(std::string(p.begin() + 3, p.end()), "A10112202631122026000R1");
    r.range = RangeKind::kNumber;
    r.first = "10";
    r.last = "000025";
    r.user = 3;
    r.simplified = true;
    r.sign = false;
    const Bytes q = OpenParameters(r);
    EXPECT_EQ(std::string(q.begin() + 3, q.end()), "A20000001000000025003r0");
    EXPECT_EQ(q.size(), 3u + 23u);
}

class Keys : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        rsa_ = new std::string(GenerateRsaKey(2048));
        ed_ = new std::string(GenerateEd25519Key());
    }
    static void TearDownTestSuite() {
        delete rsa_;
        delete ed_;
    }
    static std::string* rsa_;
    static std::string* ed_;
    TempDir dir_;
};
std::string* Keys::rsa_ = nullptr;
std::string* Keys::ed_ = nullptr;

TEST_F(Keys, ZValidationTextRoundTripAndFaults) {
    ZValidation z;
    z.crz = 12, z.coo = 345, z.year = 2026, z.month = 12, z.day = 10, z.hour = 23, z.minute = 59;
    z.day_total = 123456, z.cancellations = 700, z.discounts = 50, z.grand_total = 987654321;
    Pkey key = ReadPrivateKey(*ed_);
    const std::string text = ZValidationText(z, key.get());
    ASSERT_EQ(text.size(), kZTextDigits);
    PublicKeys pub;
    ASSERT_TRUE(ParsePublicKeys(PublicKeyPem(*ed_), &pub));
    ZValidation back;
    ASSERT_EQ(CheckZValidation(text, pub.z.get(), &back), 0);
    EXPECT_EQ(back.crz, 12);
    EXPECT_EQ(back.grand_total, 987654321);
    EXPECT_NE(ZVerdict(back).find("Reducci\xF3n Z N\xBA 0012 v\xE1lida"), std::string::npos);
    EXPECT_NE(ZVerdict(back).find("1.234,56"), std::string::npos);

    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string spaced;
    for (size_t i = 0; i < text.size(); ++i) spaced += (i % 40 == 0 && i ? "\r\n" : "") + std::string(1, text[i]);
    PublicKeys other;
    ASSERT_TRUE(ParsePublicKeys(PublicKeyPem(GenerateEd25519Key()), &other));
    PublicKeys mine;
    ASSERT_TRUE(ParsePublicKeys(PublicKeyPem(*ed_), &mine));
    struct Case {
        std::string text;
        EVP_PKEY* key;
        int code;
    } cases[] = {
        {lower, mine.z.get(), 0},
        {spaced, mine.z.get(), 0},
        {text, other.z.get(), 255},
        {text.substr(0, 20) + (text[20] == '1' ? "2" : "1") + text.substr(21), mine.z.get(), 255},
        {text.substr(0, 200), mine.z.get(), 17},
        {text + "0", mine.z.get(), 17},
        {"2" + text.substr(1), mine.z.get(), 17},
        {text.substr(0, 13) + "13" + text.substr(15), mine.z.get(), 17},  // month 13
        {text.substr(0, 60) + "G" + text.substr(61), mine.z.get(), 17},
        {"", mine.z.get(), 17},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckZValidation(c.text, c.key, nullptr), c.code) << c.text;
}

TEST_F(Keys, SignedFileChecksGiveCodesNotCrashes) {
    Pkey key = ReadPrivateKey(*rsa_);
    const std::string content = "the content of a signed file\r\n";
    const std::string good = fm::AppendSignature(content, Sign(key.get(), content));
    WriteFileAtomically(dir_.File("k.pub"), PublicKeyPem(*rsa_) + PublicKeyPem(*ed_));
    WriteFileAtomically(dir_.File("ed.pub"), PublicKeyPem(*ed_));
    WriteFileAtomically(dir_.File("junk.pub"), "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n");
    WriteFileAtomically(dir_.File("big.pub"), std::string(kMaxKeyFile + 1, 'A'));
    std::string huge_lengths = good;
    huge_lengths[huge_lengths.size() - 12] = '\xFF';
    huge_lengths[huge_lengths.size() - 5] = '\x7F';
    struct Case {
        const char* what;
        std::string file;
        const char* key;
        int code;
    } cases[] = {
        {"as signed", good, "k.pub", 0},
        {"content changed", [&] { std::string s = good; s[3] ^= 1; return s; }(), "k.pub", 255},
        {"signature changed", [&] { std::string s = good; s[content.size() + 9] ^= 1; return s; }(), "k.pub", 255},
        {"lengths that do not add up", huge_lengths, "k.pub", 255},
        {"cut short", good.substr(0, good.size() - 1), "k.pub", 17},
        {"empty", "", "k.pub", 17},
        {"shorter than a trailer", "OSIG", "k.pub", 17},
        {"not signed", content, "k.pub", 17},
        {"key without RSA", good, "ed.pub", 22},
        {"key that is not one", good, "junk.pub", 22},
        {"key file too large", good, "big.pub", 22},
        {"no key file", good, "missing.pub", 22},
    };
    for (const Case& c : cases) {
        WriteFileAtomically(dir_.File("f"), c.file);
        EXPECT_EQ(ValidateSignedFile(dir_.File("f"), dir_.File(c.key)), c.code) << c.what;
    }
    EXPECT_EQ(ValidateSignedFile(dir_.File("missing"), dir_.File("k.pub")), 17);
    EXPECT_EQ(ValidateSignedFile(dir_.path(), dir_.File("k.pub")), 17);  // a directory
}

TEST(MfdOutputFile, OnlyACommittedFileTakesTheName) {
    TempDir dir;
    WriteFileAtomically(dir.File("old"), "old");
    {
        OutputFile out;
        ASSERT_TRUE(out.Create(dir.File("old")));
        ASSERT_TRUE(out.Write("new", 3));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
    }  // not committed
    std::string s;
    ASSERT_TRUE(ReadWholeFile(dir.File("old"), s));
    EXPECT_EQ(s, "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    OutputFile out;
    ASSERT_TRUE(out.Create(dir.File("new")));
    ASSERT_TRUE(out.Fill(0xFF, 5000));
    ASSERT_TRUE(out.Commit());
    ASSERT_TRUE(ReadWholeFile(dir.File("new"), s));
    EXPECT_EQ(s, std::string(5000, '\xFF'));
    EXPECT_FALSE(OutputFile().Create(dir.File("no/such/dir/x")));
    EXPECT_FALSE(OutputFile().Create(dir.path()));
    EXPECT_FALSE(OutputFile().Create(""));
}

TEST(MfdResultMessages, EveryCodeHasTheWindowsText) {
    EXPECT_EQ(LibraryResultText(0), nullptr);
    EXPECT_EQ(LibraryResultText(1), nullptr);
    EXPECT_STREQ(LibraryResultText(8), "Impresora no responde");
    EXPECT_STREQ(LibraryResultText(20), "Download Anulado");
    EXPECT_STREQ(LibraryResultText(22), "Llave P\xFA" "blica con error");
    EXPECT_STREQ(LibraryResultText(19), "Error en el Archivo de Sal\xED" "da");
    for (int code : {24, -1, 255, 1000, -2147483647 - 1}) EXPECT_STREQ(LibraryResultText(code), "Error en la operaci\xF3n");
    std::set<std::string> texts;
    for (int code = 2; code <= 22; ++code) {
        ASSERT_NE(LibraryResultText(code), nullptr) << code;
        texts.insert(LibraryResultText(code));
    }
    EXPECT_EQ(texts.size(), 21u);
    EXPECT_EQ(LibraryResultStringId(12), 33021);
}

TEST(MfdSimulatorState, JournalKeysAndSoftwareSurviveTheStateFile) {
    sim::PrinterState s;
    s.model = "Heron 4 TH";
    s.user = 7;
    s.journal = {std::string("\x1E" "F\x01\x01 binary \0\xFF record", 22), "another"};
    s.basic_software = std::string(1000, '\x90') + "tail";
    s.rsa_key = "-----BEGIN PRIVATE KEY-----\nMII\n-----END PRIVATE KEY-----\n";
    s.z_key = "z";
    sim::ZRecord z;
    z.crz = 3;
    z.surcharges = 5;
    z.exempt = 6;
    z.rate_totals[15] = 99;
    s.fiscal_memory.push_back(z);
    sim::PrinterState back;
    std::string error;
    ASSERT_TRUE(sim::PrinterState::Parse(s.Serialize(), back, &error)) << error;
    EXPECT_EQ(back.model, s.model);
    EXPECT_EQ(back.user, 7);
    EXPECT_EQ(back.journal, s.journal);
    EXPECT_EQ(back.basic_software, s.basic_software);
    EXPECT_EQ(back.rsa_key, s.rsa_key);
    EXPECT_EQ(back.z_key, "z");
    ASSERT_EQ(back.fiscal_memory.size(), 1u);
    EXPECT_EQ(back.fiscal_memory[0].rate_totals[15], 99);
    EXPECT_EQ(back.fiscal_memory[0].surcharges, 5);
    // A state file of before: reductions without the new figures still read.
    EXPECT_TRUE(sim::PrinterState::Parse("ordavo-printer-sim-state 1\nz 1 2 3 4 5 6 7\n", back, &error)) << error;
    for (const char* bad : {"journal !!!!\n", "journal %\n", "user 0\n", "user 256\n", "z 1 2 3 4 5 6 7 8\n"})
        EXPECT_FALSE(sim::PrinterState::Parse(std::string("ordavo-printer-sim-state 1\n") + bad, back, &error)) << bad;
}

}  // namespace
}  // namespace ordavo::mfd

#include "tests/support/TimeZoneOverride.h"
#include "webcopy/ContentDisposition.h"
#include "webcopy/DateTime.h"
#include "webcopy/PathHelpers.h"
#include "webcopy/ProgressFormat.h"
#include "webcopy/UrlHelpers.h"
#include "webcopy/WcBase64.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>

namespace {

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

struct TTextCase {
    const char* Input;
    const char* Expected;
};

// Runs a one-argument text routine over a table of cases.
template <typename TRoutine>
void ExpectEachCase(TRoutine routine, std::initializer_list<TTextCase> cases)
{
    for (const TTextCase& c : cases)
        EXPECT_EQ(routine(S(c.Input)), S(c.Expected)) << "input: " << c.Input;
}

// ---------------------------------------------------------------- Base64

TEST(Base64, EncodesGroupsAndPadsRemainders)
{
    ExpectEachCase(EncodeBase64, {
        {"", ""},
        {"a", "YQ=="},
        {"ab", "YWI="},
        {"abc", "YWJj"},
        {"abcd", "YWJjZA=="},
        {"Aladdin:open sesame", "QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
    });
}

TEST(Base64, EncodesTheTextAsUtf8)
{
    // Basic credentials outside ASCII: servers decode them as UTF-8.
    ExpectEachCase(EncodeBase64, {
        {"€", "4oKs"},
        {"é", "w6k="},
        {"u:€é", "dTrigqzDqQ=="},
        {"user:pässwörd", "dXNlcjpww6Rzc3fDtnJk"},
        {"😀", "8J+YgA=="}, // a surrogate pair is one character of four bytes
    });
}

TEST(Base64, BytesAgreeWithQtForEveryByteValueAndLength)
{
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes += char(b);
    for (int length = 0; length <= bytes.size(); length += 1 + length / 8) {
        const QByteArray part = bytes.right(length);
        EXPECT_EQ(EncodeBase64Bytes(part), QString::fromLatin1(part.toBase64())) << "length " << length;
    }
}

TEST(Base64, BlockIgnoresBytesBeyondItsCount)
{
    const uchar bytes[3] = {0xff, 0xff, 0xff};
    EXPECT_EQ(EncodeBase64Block(bytes, 1), S("/w=="));
    EXPECT_EQ(EncodeBase64Block(bytes, 2), S("//8="));
    EXPECT_EQ(EncodeBase64Block(bytes, 3), S("////"));
}

// ---------------------------------------------------------------- URL routines

TEST(UrlDecode, DecodesUpperCaseEscapesAndKeepsOthersAsWritten)
{
    ExpectEachCase(URLDecode, {
        {"a%20b", "a b"},
        {"%41%42c", "ABc"},
        {"%2F", "/"},
        {"a+b", "a+b"},
        {"no escapes", "no escapes"},
        {"a%2fb", "a%2fb"}, // lower-case digits are no escape
        {"100%", "100%"},
        {"%4", "%4"},
        {"%", "%"},
        {"%zz", "%zz"},
        {"%4G!", "%4G!"},
        {"%%41", "%A"},     // the first "%" starts no escape, the second does
    });
    EXPECT_EQ(URLDecode(S("x%00y")), QString(QStringLiteral("x")) + QChar(u'\0') + QStringLiteral("y"));
}

TEST(UrlDecode, ReadsEscapedBytesAsUtf8AndOtherBytesAsLatin1)
{
    ExpectEachCase(URLDecode, {
        {"caf%C3%A9.bin", "café.bin"},
        {"%E2%82%AC", "€"},
        {"%F0%9F%98%80.txt", "😀.txt"},
        {"%E9t%E9.txt", "été.txt"},           // not UTF-8: each byte is its Latin-1 letter
        {"%C3%A9%E9", "éé"},                  // well-formed, then a stray byte
        {"%C3", "Ã"},                         // a sequence cut short
        {"%C3%28", "Ã("},                     // a lead byte without its continuation
        {"%C3x%A9", "Ãx©"},                   // a sequence is made of adjacent escapes only
        {"%C0%AF", "À¯"},                     // an overlong "/" is no "/"
        {"%ED%A0%80", "í\u00a0\u0080"},       // an encoded surrogate
        {"%F4%90%80%80", "ô\u0090\u0080\u0080"}, // beyond U+10FFFF
        {"%9B", "\u009b"},
        {"x%EF%BB%BF", "x\ufeff"},              // U+FEFF is a character like any other
    });
}

TEST(UrlParts, ExtractURLFileNameTakesTheLastSegment)
{
    ExpectEachCase(ExtractURLFileName, {
        {"https://host/dir/setup.exe", "setup.exe"},
        {"C:\\dir\\file.txt", "file.txt"},
        {"host", "host"},
        {"http://host/get?f=a.zip", "get?f=a.zip"},
        {"http://host/dir/", ""},
        {"dir/sub\\x.txt", "x.txt"},
        {"a\\b/c", "c"},
    });
}

TEST(UrlParts, ExtractURLHostKeepsThePortButNoUserInformation)
{
    ExpectEachCase(ExtractURLHost, {
        {"https://host:8443/dir/file", "host:8443"},
        {"host\\share\\file", "host"},
        {"ftp://host", "host"},
        {"host/a\\b", "host"},
        {"http://user:secret@host:81/x", "host:81"},
        {"http://host/a@b", "host"},
    });
}

TEST(UrlParts, GetURLServerIsTheHostWithItsPort)
{
    ExpectEachCase(GetURLServer, {
        {"http://user:pw@host:8080/path", "host:8080"},
        {"http://user:pw@host:8080", "host:8080"},
        {"https://host", "host"},
        {"host", "host"},
        {"http://host/a@b/c", "host"},
        {"http://host?mail=a@b", "host"},
        {"http://me@corp.test:pw@host/x", "host"},
    });
}

TEST(UrlParts, GetURLPathStartsAtTheSlashAfterTheServer)
{
    ExpectEachCase(GetURLPath, {
        {"http://host/dir/file", "/dir/file"},
        {"http://host", "/"},
        {"http://u:p@host:81/x?y=1", "/x?y=1"},
        {"http://host/upload?to=a@b.test", "/upload?to=a@b.test"},
        {"http://host/a@b/c", "/a@b/c"},
        {"http://host?x=1", "/?x=1"},
    });
}

TEST(UrlParts, BackslashToSlashReplacesEveryBackslash)
{
    ExpectEachCase(BackslashToSlash, {{"\\dir\\sub\\", "/dir/sub/"}, {"a/b", "a/b"}});
}

TEST(ProxyCredentials, AreInsertedIntoHttpUrlsOnlyWhenBothAreSet)
{
    struct TCase {
        const char* Url;
        const char* User;
        const char* Password;
        const char* Expected;
    };
    const TCase cases[] = {
        {"HTTP://host/x", "proxy user", "p@ss", "http://proxy user:p@ss@host/x"},
        {"http://host", "u", "p", "http://u:p@host"},
        {"https://host/x", "u", "p", "https://host/x"},
        {"ftp://host/x", "u", "p", "ftp://host/x"},
        {"http:/host/x", "u", "p", "http:/host/x"},
        {"http://host/x", "u", "", "http://host/x"},
        {"http://host/x", "", "p", "http://host/x"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(AddProxyCredentials(S(c.Url), S(c.User), S(c.Password)), S(c.Expected)) << c.Url;
}

TEST(ProxyCredentials, AreRemovedAgainByServerAndPath)
{
    // What the upload connects to and requests must not change, nor carry the credentials.
    for (const char* url : {"http://host/x", "http://host:81", "HTTP://host/a@b?c=d@e", "http://host?q"}) {
        const QString withCredentials = AddProxyCredentials(S(url), S("me@corp.test"), S("secret"));
        ASSERT_NE(withCredentials, S(url));
        EXPECT_EQ(GetURLServer(withCredentials), GetURLServer(S(url))) << url;
        EXPECT_EQ(GetURLPath(withCredentials), GetURLPath(S(url))) << url;
    }
}

// ---------------------------------------------------------------- local paths

TEST(FileNames, NeutraliseReplacesWhatMustNotReachAFileName)
{
    ExpectEachCase([](const QString& name) { return NeutraliseFileName(name); }, {
        {"setup.exe", "setup.exe"},
        {"café 😀.bin", "café 😀.bin"},
        {"", ""},
        {".", ""},
        {"..", ""},
        {"...", "..."},
        {"/", "_"},
        {"../x", ".._x"},
        {"a\\b", "a_b"},
        {"a\x01" "b\x1f", "a_b_"},
        {"\x7f", "_"},
        {"x\u0080\u009by\u009f", "x__y_"},          // C1 controls: "%9B" is CSI
        {"\u00a0", "\u00a0"},                         // first character after C1
        {"evil\u202egpj.exe", "evil_gpj.exe"},        // right-to-left override
        {"\u202a\u202b\u202c\u202d", "____"},
        {"\u2066x\u2067\u2068\u2069", "_x___"},       // isolates
        {"\u2029\u202f\u2065\u206a", "\u2029\u202f\u2065\u206a"}, // neighbours of those ranges
    });
    EXPECT_EQ(NeutraliseFileName(S("x") + QChar(u'\0') + S("y")), S("x_y"));
    EXPECT_EQ(NeutraliseFileName(QChar(char16_t(0xD800)) + S("x") + QChar(char16_t(0xDC00))), S("_x_"))
        << "unpaired surrogates";
}

struct TFitCase {
    const char* Name;
    int MaxBytes;
    const char* Expected;
};

TEST(FileNames, FitFileNameCutsBetweenCharactersAndKeepsTheExtension)
{
    const TFitCase cases[] = {
        {"abcdef.txt", 10, "abcdef.txt"},
        {"abcdefg.txt", 10, "abcdef.txt"},
        {"ééééé.txt", 10, "ééé.txt"},
        {"éééé", 7, "ééé"},                 // never half of a two-byte sequence
        {"€€", 5, "€"},
        {"😀😀.txt", 9, "😀.txt"},           // never half of a surrogate pair
        {"😀😀", 7, "😀"},
        {"😀", 3, ""},
        {"a.verylongextension", 8, "a.verylo"}, // no room left before the extension
        {".hidden-long", 5, ".hidd"},       // a leading "." starts no extension
        {"x.tar.gz", 7, "x.ta.gz"},
        {"name", 0, ""},
    };
    for (const TFitCase& c : cases) {
        const QString fitted = FitFileName(S(c.Name), c.MaxBytes);
        EXPECT_EQ(fitted, S(c.Expected)) << c.Name << " in " << c.MaxBytes;
        EXPECT_LE(fitted.toUtf8().size(), c.MaxBytes) << c.Name;
    }
}

TEST(FileNames, NeutraliseFitsTheNameIntoTheBudget)
{
    const QString longName = QString(300, QLatin1Char('a')) + S(".bin");
    const QString fitted = NeutraliseFileName(longName);
    EXPECT_EQ(fitted.toUtf8().size(), DefaultFileNameMaxBytes);
    EXPECT_EQ(fitted, QString(DefaultFileNameMaxBytes - 4, QLatin1Char('a')) + S(".bin"));

    const QString longUtf8 = QString(200, QChar(u'é')) + S(".zip"); // 404 bytes
    EXPECT_EQ(NeutraliseFileName(longUtf8), QString(125, QChar(u'é')) + S(".zip"));

    const TFitCase cases[] = {
        {"..x", 2, ""}, // shortened to ".."
        {".x", 1, ""},  // shortened to "."
        {"😀", 3, ""},
        {"a/b", 2, "a_"},
    };
    for (const TFitCase& c : cases)
        EXPECT_EQ(NeutraliseFileName(S(c.Name), c.MaxBytes), S(c.Expected)) << c.Name << " in " << c.MaxBytes;
}

TEST(FileNames, ContentDispositionSuggestsTheLastComponentOfItsName)
{
    const struct {
        const char* header;
        const char* name;
    } cases[] = {
        {"attachment; filename=plain.exe", "plain.exe"},
        {"attachment; FileName = \"trial setup.exe\" ", "trial setup.exe"},
        {"attachment; filename=\"a \\\"q\\\".exe\"", "a \"q\".exe"},
        {"attachment; filename*=UTF-8''%E2%82%AC%20rates.exe", "\u20ac rates.exe"},
        {"attachment; filename*=iso-8859-1'en'%A3%20rates.exe", "\u00a3 rates.exe"},
        // The extended form wins wherever it stands; a broken one leaves the plain name.
        {"attachment; filename=\"fallback.exe\"; filename*=utf-8''better.exe", "better.exe"},
        {"attachment; filename*=UTF-8''bad%ZZ.exe; filename=ok.exe", "ok.exe"},
        {"attachment; filename*=UTF-8''%C3%28.exe; filename=ok.exe", "ok.exe"},
        {"attachment; filename*=koi8-r''x.exe", ""},
        // Raw UTF-8 in the plain form, as servers send it; other bytes are Latin-1.
        {"attachment; filename=\"\xc3\xbc" "bung.exe\"", "\u00fc" "bung.exe"},
        {"attachment; filename=\"\xfc" "bung.exe\"", "\u00fc" "bung.exe"},
        // A path is cut to its last component.
        {"attachment; filename=\"../../etc/evil.exe\"", "evil.exe"},
        {"attachment; filename*=UTF-8''..%5C..%5Cevil.exe", "evil.exe"},
        {"attachment; filename=\"dir/\"", ""},
        {"inline", ""},
        {"", ""},
        {"attachment; filename=\"unterminated", ""},
        {"attachment; name=field; filename", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        EXPECT_EQ(ContentDispositionFileName(QByteArray(c.header)), QString::fromUtf8(c.name));
    }
}

TEST(LocalPaths, CombinePathAddsOneDelimiterWhenMissing)
{
    const struct {
        const char* Dir;
        const char* Name;
        const char* Expected;
    } cases[] = {
        {"", "a.txt", "a.txt"},
        {"/T/", "a.txt", "/T/a.txt"},
        {"/T", "a.txt", "/T/a.txt"},
        {"/", "a", "/a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CombinePath(S(c.Dir), S(c.Name)), S(c.Expected)) << c.Dir << " + " << c.Name;
}

TEST(LocalPaths, RemoveFileExtLooksOnlyAfterTheLastDelimiter)
{
    ExpectEachCase(RemoveFileExt, {
        {"setup.exe", "setup"},
        {"/tmp/x.tar.gz", "/tmp/x.tar"},
        {"/tmp/a.b/notes", "/tmp/a.b/notes"},
        {"notes", "notes"},
        {"a.", "a"},
    });
}

class TLocalDir : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }

    QString Path(const char* relative) const { return FDir.filePath(S(relative)); }

    void WriteFile(const char* relative, const QByteArray& content = "data") const
    {
        QFile file(Path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(content), content.size());
    }

    QTemporaryDir FDir;
};

TEST_F(TLocalDir, MakeUniqueFileNameSkipsExistingFiles)
{
    WriteFile("x.zip");
    WriteFile("x(1).zip");
    EXPECT_EQ(MakeUniqueFileName(Path("x.zip")), Path("x(2).zip"));

    WriteFile("notes");
    EXPECT_EQ(MakeUniqueFileName(Path("notes")), Path("notes(1)"));
}

TEST_F(TLocalDir, MakeUniqueFileNameCountsLinksButNotDirectories)
{
    ASSERT_TRUE(QDir(FDir.path()).mkdir(S("d(1).zip")));
    EXPECT_EQ(MakeUniqueFileName(Path("d.zip")), Path("d(1).zip"));
    EXPECT_FALSE(FileExists(Path("d(1).zip")));

    ASSERT_TRUE(QFile::link(Path("nowhere"), Path("l(1).zip")));
    EXPECT_TRUE(FileExists(Path("l(1).zip")));
    EXPECT_EQ(MakeUniqueFileName(Path("l.zip")), Path("l(2).zip"));
}

TEST_F(TLocalDir, MakeUniqueFileNameKeepsTheNumberedNameWithinTheFileSystemsLimit)
{
    // A name that uses the whole budget: its numbered variants shorten it, never a character in half.
    const QString name = QString(125, QChar(u'é')) + S("x.bin"); // 255 bytes
    WriteFile(name.toUtf8().constData());
    const QString first = MakeUniqueFileName(FDir.filePath(name));
    EXPECT_EQ(first, FDir.filePath(QString(124, QChar(u'é')) + S("(1).bin")));
    WriteFile(QFileInfo(first).fileName().toUtf8().constData());
    EXPECT_EQ(MakeUniqueFileName(FDir.filePath(name)), FDir.filePath(QString(124, QChar(u'é')) + S("(2).bin")));
    EXPECT_EQ(MakeUniqueFileName(Path("short.bin"), 12), Path("short(1).bin")) << "a name that fits is kept";
    EXPECT_EQ(MakeUniqueFileName(Path("longer.bin"), 12), Path("longe(1).bin"));
}

TEST_F(TLocalDir, MakeDirectoriesCreatesEveryMissingLevel)
{
    const QString nested = Path("a/b/c/");
    EXPECT_TRUE(MakeDirectories(nested));
    EXPECT_TRUE(IsDirectory(Path("a/b/c")));
    EXPECT_TRUE(MakeDirectories(nested)) << "an existing directory";
    EXPECT_TRUE(MakeDirectories(Path("a/d//"))) << "repeated trailing delimiters";
    EXPECT_TRUE(IsDirectory(Path("a/d")));
    EXPECT_TRUE(MakeDirectories(QString()));
    EXPECT_TRUE(MakeDirectories(S("/")));

    WriteFile("file");
    EXPECT_FALSE(MakeDirectories(Path("file/sub")));
    EXPECT_FALSE(IsDirectory(Path("file")));
}

TEST_F(TLocalDir, GetFileSize64ReadsLargeSizesAndReportsMissingFiles)
{
    WriteFile("five", "12345");
    EXPECT_EQ(GetFileSize64(Path("five")), 5);
    EXPECT_EQ(GetFileSize64(Path("missing")), -1);

    // A sparse file past 4 GiB shows that the high half of the size is kept.
    const qint64 large = (qint64(5) << 30) + 7;
    QFile sparse(Path("large"));
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    if (!sparse.resize(large))
        GTEST_SKIP() << "the file system cannot hold a sparse file of 5 GiB";
    sparse.close();
    EXPECT_EQ(GetFileSize64(Path("large")), large);
}

// ---------------------------------------------------------------- date-time values

constexpr double OneMs = 1.0 / 86'400'000;

TFileTime FileTimeOf(quint64 ticks)
{
    return {quint32(ticks), quint32(ticks >> 32)};
}

TEST(DateTime, EncodeDateTimeCountsDaysFrom1899)
{
    EXPECT_EQ(EncodeDateTime(1899, 12, 30, 0, 0, 0, 0), 0.0);
    EXPECT_EQ(EncodeDateTime(2000, 1, 1, 12, 0, 0, 0), 36526.5);
    EXPECT_EQ(EncodeDateTime(1900, 3, 1, 0, 0, 0, 0), 61.0) << "1900 is no leap year";
    EXPECT_EQ(EncodeDateTime(2024, 2, 29, 18, 0, 0, 0), 45351.75);
    EXPECT_EQ(EncodeDateTime(1, 1, 1, 0, 0, 0, 0), -693593.0);
    EXPECT_NEAR(EncodeDateTime(9999, 12, 31, 23, 59, 59, 999), 2958466.0 - OneMs, OneMs / 10);
    // Before 1899-12-30 the fraction still counts forward from midnight.
    EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
    EXPECT_EQ(EncodeDateTime(1899, 12, 29, 18, 0, 0, 0), -1.75);
}

TEST(DateTime, EncodeDateTimeGivesZeroForFieldsOutOfRange)
{
    const int invalid[][7] = {
        {2023, 2, 29, 0, 0, 0, 0}, {2023, 13, 1, 0, 0, 0, 0}, {2023, 4, 31, 0, 0, 0, 0},
        {2023, 1, 1, 24, 0, 0, 0}, {2023, 1, 1, 0, 60, 0, 0}, {2023, 1, 1, 0, 0, 60, 0},
        {2023, 1, 1, 0, 0, 0, 1000}, {0, 1, 1, 0, 0, 0, 0},   {10000, 1, 1, 0, 0, 0, 0},
    };
    for (const auto& f : invalid)
        EXPECT_EQ(EncodeDateTime(f[0], f[1], f[2], f[3], f[4], f[5], f[6]), 0.0)
            << f[0] << "-" << f[1] << "-" << f[2] << " " << f[3] << ":" << f[4] << ":" << f[5] << "." << f[6];
}

TEST(DateTime, FileTimeToDateTimeOfKnownInstants)
{
    EXPECT_EQ(FileTimeToDateTime(TFileTime{}), -109205.0) << "1601-01-01";
    EXPECT_EQ(FileTimeToDateTime(FileTimeOf(94'353'120'000'000'000)), 0.0) << "1899-12-30";
    EXPECT_EQ(FileTimeToDateTime(FileTimeOf(125'911'584'000'000'000)), 36526.0) << "2000-01-01";
    EXPECT_EQ(FileTimeToDateTime(FileTimeOf(125'911'584'000'000'000 + 432'000'000'000)), 36526.5);
    // Milliseconds are kept, smaller digits dropped.
    EXPECT_NEAR(FileTimeToDateTime(FileTimeOf(125'911'584'000'000'000 + 9'999)), 36526.0, OneMs / 10);
    EXPECT_NEAR(FileTimeToDateTime(FileTimeOf(125'911'584'000'000'000 + 12'349'999)), 36526.0 + 1234 * OneMs,
                OneMs / 10);
    EXPECT_EQ(FileTimeToDateTime(FileTimeOf(94'353'120'000'000'000 - 648'000'000'000)), -1.25)
        << "1899-12-29 06:00";
    EXPECT_EQ(FileTimeToDateTime(FileTimeOf(94'353'120'000'000'000 - 216'000'000'000)), -1.75)
        << "1899-12-29 18:00";
}

TEST(DateTime, UnixTimeToFileTimeCountsFrom1601)
{
    const auto ticks = [](const TFileTime& t) { return quint64(t.dwHighDateTime) << 32 | t.dwLowDateTime; };
    EXPECT_EQ(ticks(UnixTimeToFileTime(946'684'800, 0)), 125'911'584'000'000'000u) << "2000-01-01";
    EXPECT_EQ(ticks(UnixTimeToFileTime(0, 123'456'789)), 116'444'736'001'234'567u);
    EXPECT_EQ(ticks(UnixTimeToFileTime(-11'644'473'600, 0)), 0u);
    EXPECT_EQ(ticks(UnixTimeToFileTime(-11'644'473'601, 0)), 0u) << "before 1601";
    EXPECT_EQ(ticks(UnixTimeToFileTime(std::numeric_limits<qint64>::max(), 0)), ~quint64(0));
    EXPECT_EQ(FileTimeToDateTime(UnixTimeToFileTime(946'728'000, 0)), 36526.5) << "no zone conversion";
}

TEST(DateTime, UnixTimeToFileTimeSaturatesAtBothEnds)
{
    constexpr qint64 Max = std::numeric_limits<qint64>::max();
    constexpr qint64 Min = std::numeric_limits<qint64>::min();
    constexpr quint64 Largest = ~quint64(0);
    constexpr qint64 LargestSecs = 1'844'674'407'370 - 11'644'473'600; // whole seconds of the largest file time
    const struct {
        qint64 Secs;
        int Nsec;
        quint64 Ticks;
    } cases[] = {
        {Min, 0, 0},
        {Min, 999'999'999, 0},
        {LargestSecs, 955'161'500, Largest},
        {LargestSecs, 955'161'400, Largest - 1},
        {LargestSecs, 999'999'999, Largest},
        {LargestSecs + 1, 0, Largest},
        {Max - 11'644'473'600, 0, Largest},
        {Max - 11'644'473'599, 0, Largest}, // the first seconds whose distance to 1601 exceeds 63 bits
        {Max, 999'999'999, Largest},
        {0, -1, 116'444'736'000'000'000u},
        {0, std::numeric_limits<int>::max(), 116'444'736'009'999'999u},
    };
    for (const auto& c : cases) {
        const TFileTime fileTime = UnixTimeToFileTime(c.Secs, c.Nsec);
        EXPECT_EQ(quint64(fileTime.dwHighDateTime) << 32 | fileTime.dwLowDateTime, c.Ticks) << c.Secs << " " << c.Nsec;
    }
}

TEST(DateTime, DatesBeyondTheCalendarCountAsAbsent)
{
    // A Last-Modified in the year 67506 must not come out as some other year.
    const int fields[][7] = {
        {67506, 1, 1, 0, 0, 0, 0},
        {std::numeric_limits<int>::max(), 12, 31, 23, 59, 59, 999},
        {std::numeric_limits<int>::min(), 1, 1, 0, 0, 0, 0},
        {2021, std::numeric_limits<int>::min(), 1, 0, 0, 0, 0},
        {2021, 1, std::numeric_limits<int>::max(), 0, 0, 0, 0},
        {2021, 1, 1, std::numeric_limits<int>::max(), 0, 0, 0},
        {2021, 1, 1, 0, 0, 0, std::numeric_limits<int>::min()},
    };
    for (const auto& f : fields)
        EXPECT_FALSE(TryEncodeDateTime(f[0], f[1], f[2], f[3], f[4], f[5], f[6]).has_value()) << f[0] << "-" << f[1];
    EXPECT_EQ(TryEncodeDateTime(9999, 12, 31, 0, 0, 0, 0), EncodeDateTime(9999, 12, 31, 0, 0, 0, 0));
    EXPECT_EQ(TryEncodeDateTime(2000, 1, 1, 12, 0, 0, 0), 36526.5);
}

TEST(DateTime, LocalTimeFollowsTheZone)
{
    const testsupport::TTimeZoneOverride zone("IST-5:30"); // UTC+05:30 all year
    // 2000-01-01 12:00:00.5 UTC is 17:30:00.5 local.
    EXPECT_NEAR(LocalDateTimeFromUnixTime(946'728'000, 500'000'000), 36526.0 + 17.5 / 24 + 500 * OneMs, OneMs / 10);

    const double utcNow = FileTimeToDateTime(UnixTimeToFileTime(QDateTime::currentSecsSinceEpoch(), 0));
    EXPECT_NEAR(NowDateTime() - utcNow, 5.5 / 24, 5.0 / 86'400);
}

TEST(DateTime, SystemTimeToDateTimeOrNowUsesFilledFieldsElseNow)
{
    TSystemTime filled;
    filled.wYear = 2021;
    filled.wMonth = 6;
    filled.wDay = 15;
    filled.wHour = 8;
    filled.wMinute = 30;
    filled.wSecond = 15;
    filled.wMilliseconds = 250;
    EXPECT_EQ(SystemTimeToDateTimeOrNow(filled), EncodeDateTime(2021, 6, 15, 8, 30, 15, 250));

    TSystemTime invalid = filled;
    invalid.wMonth = 13;
    for (const TSystemTime& unknown : {TSystemTime{}, invalid}) {
        const double before = NowDateTime();
        const double result = SystemTimeToDateTimeOrNow(unknown);
        const double after = NowDateTime();
        EXPECT_GE(result, before);
        EXPECT_LE(result, after);
        EXPECT_LT(after - before, 5.0 / 86'400);
    }
}

// ---------------------------------------------------------------- progress arithmetic

constexpr qint64 Max64 = std::numeric_limits<qint64>::max();
constexpr qint64 Min64 = std::numeric_limits<qint64>::min();

TEST(ProgressArithmetic, DivRoundHalfEvenSaturatesInsteadOfOverflowing)
{
    const struct {
        qint64 Num, Den, Expected;
    } cases[] = {
        {25, 10, 2},
        {-15, 10, -2},
        {15, -10, -2},
        {25, -10, -2},
        {-15, -10, 2},
        {Max64 - 1, Max64, 1},        // twice the remainder exceeds 64 bits
        {Max64 / 2, Max64 - 1, 0},    // exactly a half: to the even 0
        {Max64 / 2 + 1, Max64 - 1, 1},
        {Max64, 10'000, 922'337'203'685'478},
        {Min64, 3, -3'074'457'345'618'258'603},
        {Min64, -1, Max64},           // the one quotient beyond the range
        {Min64, Min64, 1},
        {Max64, Min64, -1},
        {1, 0, Max64},
        {-1, 0, Min64},
        {0, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DivRoundHalfEven(c.Num, c.Den), c.Expected) << c.Num << " / " << c.Den;
}

TEST(ProgressArithmetic, MulDivRoundHalfEvenNeverOverflowsTheProduct)
{
    const struct {
        qint64 Num, Factor, Den, Expected;
    } cases[] = {
        {3, 1000, 7, 429},
        {5, 100, 1000, 0},            // 0.5 to the even 0
        {Max64, 100, Max64, 100},     // a percentage of the largest sizes
        {Max64, 1000, 1001, 9'214'157'878'975'800'007},
        {Max64, 1000, 1, Max64},
        {Min64, 1000, 1, Min64},
        {Max64, -1000, 1, Min64},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulDivRoundHalfEven(c.Num, c.Factor, c.Den), c.Expected) << c.Num << " * " << c.Factor << " / " << c.Den;
}

TEST(ProgressArithmetic, TimeLeftBeyond32BitsStaysTheLongest)
{
    // 4 294 972 000 ms left is past the 32-bit range: it must not wrap round to "5 sec.".
    const QString sec = QStringLiteral("sec"), min = QStringLiteral("minutes");
    const QString longest = QStringLiteral("1193h 3"); // 4 294 967 295 ms
    EXPECT_EQ(FormatTimeText(1000, sec, min, 1, 4'294'973), longest);
    EXPECT_EQ(FormatTimeText(std::numeric_limits<quint32>::max(), sec, min, 1, Max64), longest);
    EXPECT_EQ(FormatTimeText(1000, sec, min, 1, 4'294'968), QStringLiteral("1193h 3")); // just inside
    EXPECT_EQ(FormatTimeText(1000, sec, min, 1, 3'600'001), QStringLiteral("1000h 0"));
}

TEST(ProgressArithmetic, AmountTextsOfTheExtremes)
{
    const QString point = QLocale().decimalPoint();
    EXPECT_EQ(FormatSizeText(Max64), QStringLiteral("9223372036854") + point + QStringLiteral("78 MB"));
    EXPECT_EQ(FormatRateText(Min64), QStringLiteral("-9223372036854775808 bytes/sec"));
}

} // namespace

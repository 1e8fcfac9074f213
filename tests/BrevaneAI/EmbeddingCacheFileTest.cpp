/*
 * Checks how a model name and its entries, each a text hash with a vector of doubles, become JSON
 * and come back. The in-memory tests pass bytes through the two helpers below, and the file tests
 * use a path inside a temporary folder. Together they fix three rules: a document decodes as a
 * whole or not at all, entries load only for the exact model they were stored under, and a failed
 * write leaves the earlier file as it was.
 */
#include <BrevaneAI/EmbeddingCacheFile.h>

#include <support/TemporaryFolder.h>

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

namespace {

const QString firstKey = QStringLiteral("0F8B3C1E-7A44-4C1B-9B4E-2D0C2B9C1A01");
const QString secondKey = QStringLiteral("9A1D2E3F-0000-4ABC-8DEF-123456789ABC");
const QString someHash = QStringLiteral("ba7816bf8f01cfeabf4f6b5d3b1f0a3f6f6e1f6a0c1d2e3f4a5b6c7d8e9f0a1b");

std::optional<EmbeddingCacheFile> decoded(const QByteArray &json)
{
    QBuffer buffer;
    // The bytes go in before the buffer opens, because QBuffer ignores setData while it is open.
    buffer.setData(json);
    buffer.open(QIODevice::ReadOnly);
    return EmbeddingCacheFile::decode(buffer);
}

QByteArray encoded(const EmbeddingCacheFile &file)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // EXPECT rather than ASSERT: a gtest ASSERT returns from a void function, and this helper
    // returns bytes. After a failed encode the caller still gets whatever was written.
    EXPECT_TRUE(file.encode(buffer));
    return buffer.data();
}

TEST(EmbeddingCacheFileTest, writesTheDocumentLayoutAndReadsItBackExactly)
{
    // The numbers are chosen to lose value in careless formatting. The last one lies above 2^53,
    // where doubles are 2 apart, so it is stored as 12345678901234568 and needs all 17 digits. The
    // second entry shows that an empty vector is valid.
    const EmbeddingCacheFile file(QStringLiteral("nomic-embed-text:latest"),
                                  { { firstKey, { someHash, { 0.1, -2.5e-300, 1.0 / 3.0, 0.0, 12345678901234567.0 } } },
                                    { secondKey, { someHash, {} } } });

    const QByteArray json = encoded(file);

    // Compact JSON that any reader takes: the layout is the format other tools may rely on.
    EXPECT_FALSE(json.contains(' '));
    EXPECT_FALSE(json.contains('\n'));
    // Qt's own parser reads the layout here, so a mistake shared by encode and decode cannot hide
    // behind the round trip at the end.
    const QJsonObject document = QJsonDocument::fromJson(json).object();
    EXPECT_EQ(document.value(QLatin1String("model")).toString(), QStringLiteral("nomic-embed-text:latest"));
    const QJsonObject entry = document.value(QLatin1String("entries")).toObject().value(firstKey).toObject();
    EXPECT_EQ(entry.value(QLatin1String("textHash")).toString(), someHash);
    EXPECT_EQ(entry.value(QLatin1String("vector")).toArray().size(), 5);

    // Every number reads back as the same double.
    EXPECT_EQ(decoded(json), file);
}

TEST(EmbeddingCacheFileTest, readsMembersInAnyOrderAndIgnoresUnknownOnes)
{
    // The entries come before the model and the vector before its hash, so decoding cannot depend
    // on order. The unknown members hold nested values and an escaped quote, which must be skipped
    // without losing the place. The number -0.5E+2 reads as -50.
    const QByteArray json = R"( {"entries": {")" + firstKey.toUtf8() + R"(": {"vector": [1, -0.5E+2, 3e-1],
        "extra": {"nested": [true, false, null, "x\"\u00e9"]}, "textHash": "abc"}},
        "version": 2, "model": "bge-m3"} )";
    const std::optional<EmbeddingCacheFile> file = decoded(json);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->model(), QStringLiteral("bge-m3"));
    EXPECT_EQ(file->entries().value(firstKey),
              (EmbeddingCacheFile::Entry { QStringLiteral("abc"), { 1.0, -50.0, 0.3 } }));
}

TEST(EmbeddingCacheFileTest, discardsDocumentsThatDoNotDecodeAsAWhole)
{
    // Some rows are broken JSON: a leading zero, a trailing comma, text after the closing brace.
    // Others parse but lack a member or give it the wrong type, and 1e999 is too large for a
    // double. One bad entry rejects the whole document.
    const char *rows[] = {
        "",
        "not json",
        R"({"model":"m"})",
        R"({"entries":{}})",
        R"({"model":"m","entries":{"K":{"textHash":"h"}}})",
        R"({"model":"m","entries":{"K":{"vector":[1]}}})",
        R"({"model":"m","entries":{"K":{"textHash":"h","vector":["1"]}}})",
        R"({"model":"m","entries":{"K":{"textHash":"h","vector":null}}})",
        R"({"model":7,"entries":{}})",
        R"({"model":"m","entries":[]})",
        R"({"model":"m","entries":{"K":{"textHash":"h","vector":[01]}}})",
        R"({"model":"m","entries":{"K":{"textHash":"h","vector":[1e999]}}})",
        R"({"model":"m","entries":{}} trailing)",
        R"({"model":"m","entries":{},})",
        R"({"model":"m","entries":{"K":{"textHash":"h","vector":[1,]}}})",
    };
    for (const char *row : rows)
        EXPECT_EQ(decoded(row), std::nullopt) << row;
}

TEST(EmbeddingCacheFileTest, loadsEntriesOnlyForTheSameModel)
{
    QuilletTest::TemporaryFolder folder;
    const QString path = folder.filePath(EmbeddingCacheFile::fileName());
    // Nothing has been written yet, and a missing file gives the same empty result as a file of
    // another model.
    EXPECT_TRUE(EmbeddingCacheFile::loadEntries(path, QStringLiteral("nomic-embed-text")).isEmpty());

    const EmbeddingCacheFile file(QStringLiteral("nomic-embed-text"), { { firstKey, { someHash, { 1.0, 2.0 } } } });
    ASSERT_TRUE(file.write(path));

    EXPECT_EQ(EmbeddingCacheFile::loadEntries(path, QStringLiteral("nomic-embed-text")), file.entries());
    // The model name must match exactly: an added tag or a different case counts as another model.
    EXPECT_TRUE(EmbeddingCacheFile::loadEntries(path, QStringLiteral("nomic-embed-text:latest")).isEmpty());
    EXPECT_TRUE(EmbeddingCacheFile::loadEntries(path, QStringLiteral("Nomic-embed-text")).isEmpty());
    EXPECT_TRUE(EmbeddingCacheFile::loadEntries({}, QStringLiteral("nomic-embed-text")).isEmpty());
}

TEST(EmbeddingCacheFileTest, aNumberJsonCannotHoldLeavesTheOldFileInPlace)
{
    QuilletTest::TemporaryFolder folder;
    const QString path = folder.filePath(EmbeddingCacheFile::fileName());
    const EmbeddingCacheFile old(QStringLiteral("m"), { { firstKey, { someHash, { 1.0 } } } });
    ASSERT_TRUE(old.write(path));

    // The bad value follows a valid one, and the old file must survive even so. A writer that
    // emptied the target before meeting the bad number would fail the read below.
    for (double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() }) {
        const EmbeddingCacheFile broken(QStringLiteral("m"), { { firstKey, { someHash, { 1.0, bad } } } });
        EXPECT_FALSE(broken.write(path));
    }
    EXPECT_EQ(EmbeddingCacheFile::read(path), old);
}

TEST(EmbeddingCacheFileTest, writingIntoAMissingFolderFailsQuietly)
{
    QuilletTest::TemporaryFolder folder;
    const EmbeddingCacheFile file(QStringLiteral("m"), {});
    // The folder is never created, and write does not create it: it returns false.
    EXPECT_FALSE(file.write(folder.filePath(QStringLiteral("gone/embeddings-cache.json"))));
}

TEST(EmbeddingCacheFileTest, readsEscapedTextInKeysAndNames)
{
    // The raw string hands the escapes to the decoder untouched. The two surrogates must join into
    // one emoji, and the escaped slash becomes a plain one.
    const std::optional<EmbeddingCacheFile> file
        = decoded(R"({"model":"caf\u00e9 \ud83d\ude00 \"q\"\/","entries":{}})");
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->model(), QStringLiteral("café 😀 \"q\"/"));
    EXPECT_EQ(decoded(encoded(*file)), file);
}

} // namespace

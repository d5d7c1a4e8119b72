/*
 * Provides test scaffolding for the data store. XorCipherDelegate supplies key hashing and a
 * counted, stateful cipher through the fetcher's delegate calls. DataStoreFixture opens a store in
 * a temporary folder on a manual clock, and its helpers put and get values through node writers
 * and readers and read the files on disk.
 */
#pragma once

#include "datastore/LFDataStoreNodeReader.h"
#include "datastore/LFDataStoreNodeWriter.h"
#include "datastore/LFImageDataFetcher.h"
#include "datastore/LFImageDataFetcherDelegate.h"
#include "ManualClock.h"
#include "datastore/MD5HexString.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

// A stream cipher for tests: each byte is XORed with a keystream that depends
// on the key, the salt and the byte's position, so chunked use must carry state.
class XorCipherDelegate final : public LFImageDataFetcherDelegate
{
public:
    struct Cipher {
        // The seed comes from key and salt; position counts bytes across calls, so a later chunk
        // continues the keystream.
        unsigned char seed;
        std::size_t position = 0;
    };

    std::function<QString(const QString &)> hashKey = [](const QString &key) {
        return MD5HexString(key.toUtf8());
    };
    // Goes up for each cipher made and down for each one released, so a test can check that all
    // were freed.
    std::atomic<int> liveCiphers{0};

    QString dataStore(LFImageDataFetcher &, const QString &key) override { return hashKey(key); }
    void *dataStore(LFImageDataFetcher &, const QString &key, const QString &salt) override
    {
        ++liveCiphers;
        // OR with 1 keeps the seed odd, so it is never zero.
        return new Cipher{static_cast<unsigned char>(qHash(key + QLatin1Char('|') + salt) | 1)};
    }
    void dataStore(LFImageDataFetcher &, void *cipher, const char *source, char *destination,
                   std::size_t length) override
    {
        auto *c = static_cast<Cipher *>(cipher);
        // Each byte is XORed with seed + 7 * position cut to a char. For example, seed 3 at
        // position 2 gives 17; running the same bytes again restores them.
        for (std::size_t i = 0; i < length; ++i, ++c->position)
            destination[i] = char(source[i] ^ char(c->seed + c->position * 7));
    }
    void dataStore(LFImageDataFetcher &, void *cipher) override
    {
        --liveCiphers;
        delete static_cast<Cipher *>(cipher);
    }
};

class DataStoreFixture : public ::testing::Test
{
protected:
    QString root() const { return dir_.path() + QStringLiteral("/store"); }
    QString indexPath() const { return root() + QStringLiteral("/db.plist"); }

    std::shared_ptr<LFImageDataFetcher> open(LFImageDataFetcherDelegate *delegate = nullptr)
    {
        return LFImageDataFetcher::create(delegate, root(), QStringLiteral("db.plist"), clock_);
    }

    static bool put(LFImageDataFetcher &store, const QString &key, const QByteArray &data)
    {
        const auto writer = store.nodeWriterForKey(key);
        // False when there is no writer or the write fails.
        return writer && writer->writeData(data);
    }

    static std::optional<QByteArray> get(LFImageDataFetcher &store, const QString &key)
    {
        const auto reader = store.nodeReaderForKey(key);
        return reader ? reader->data() : std::nullopt;
    }

    static QByteArray fileBytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        // A failed ASSERT_TRUE returns only from this helper, so the calling test goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Every file and folder under a folder, relative to it.
    static QStringList entriesUnder(const QString &folder)
    {
        QStringList entries;
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            entries << it.next().mid(folder.size() + 1);
        // Sorted so comparisons do not depend on the order the folder is walked.
        entries.sort();
        return entries;
    }

    QTemporaryDir dir_;
    // Shared by every store the test opens, so advancing it moves time for them all.
    std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
};

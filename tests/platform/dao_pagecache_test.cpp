// The recordset's page cache alone, and as a list over more rows than it
// holds sees it.
#include "calls_sample.h"
#include "platform/dao_pagecache.h"

#include <gtest/gtest.h>

namespace {

using dao::PageCache;
using dao::Row;
using Order = std::vector<long>;

// A page of n rows whose first value names the page and the row.
std::vector<Row> pageOf(long page, int n) {
    std::vector<Row> rows(n);
    for (int i = 0; i < n; ++i) rows[i].v = {QVariant(qlonglong(page * 100 + i))};
    return rows;
}

// The first value of each row of a page held, empty when it is not held.
std::vector<qlonglong> valuesOf(PageCache &cache, long page) {
    std::vector<qlonglong> out;
    if (const auto *rows = cache.find(page))
        for (const Row &r : *rows) out.push_back(r.v.value(0).toLongLong());
    return out;
}

TEST(PageCache, GivesUpTheLeastRecentlyUsedPageBeyondItsLimit) {
    PageCache cache(3);
    for (long p : {0, 1, 2}) cache.store(p, pageOf(p, 2));
    EXPECT_EQ(cache.order(), (Order{0, 1, 2}));

    // Looking a page up leaves the order; touching it makes it the most recent.
    ASSERT_NE(cache.find(0), nullptr);
    EXPECT_EQ(cache.order(), (Order{0, 1, 2}));
    cache.touch(0);
    EXPECT_EQ(cache.order(), (Order{1, 2, 0}));

    cache.store(3, pageOf(3, 2));
    EXPECT_EQ(cache.order(), (Order{2, 0, 3}));
    EXPECT_EQ(cache.find(1), nullptr);
    EXPECT_EQ(valuesOf(cache, 0), (std::vector<qlonglong>{0, 1}));
    EXPECT_EQ(valuesOf(cache, 3), (std::vector<qlonglong>{300, 301}));

    // A page touched when it is not held stays out.
    cache.touch(1);
    EXPECT_EQ(cache.order(), (Order{2, 0, 3}));
    EXPECT_EQ(cache.size(), 3);
}

TEST(PageCache, APageStoredAgainReplacesItsRowsOnce) {
    PageCache cache(3);
    for (long p : {4, 5, 6}) cache.store(p, pageOf(p, 3));
    std::vector<Row> again = pageOf(50, 2);
    std::vector<Row> &held = cache.store(5, std::move(again));
    EXPECT_EQ(&held, cache.find(5));
    EXPECT_EQ(valuesOf(cache, 5), (std::vector<qlonglong>{5000, 5001}));
    EXPECT_EQ(cache.order(), (Order{4, 6, 5}));
    EXPECT_EQ(cache.size(), 3);
    // Nothing else was given up for it.
    EXPECT_EQ(valuesOf(cache, 4).size(), 3u);
    EXPECT_EQ(valuesOf(cache, 6).size(), 3u);
}

TEST(PageCache, DroppingForgetsOnePageOrAll) {
    PageCache cache(4);
    for (long p : {0, 1, 2}) cache.store(p, pageOf(p, 2));
    cache.find(1)->at(0).gone = true; // a write marks a row through the cache
    EXPECT_TRUE(cache.find(1)->at(0).gone);

    cache.drop(1);
    EXPECT_EQ(cache.find(1), nullptr);
    EXPECT_EQ(cache.order(), (Order{0, 2}));
    cache.drop(7); // not held
    EXPECT_EQ(cache.order(), (Order{0, 2}));

    // Read again, the page comes back fresh and most recent.
    cache.store(1, pageOf(1, 2));
    EXPECT_FALSE(cache.find(1)->at(0).gone);
    EXPECT_EQ(cache.order(), (Order{0, 2, 1}));

    cache.clear();
    EXPECT_EQ(cache.size(), 0);
    EXPECT_TRUE(cache.order().empty());
    for (long p : {0, 1, 2}) EXPECT_EQ(cache.find(p), nullptr) << p;
}

TEST(PageCache, Boundaries) {
    {
        SCOPED_TRACE("empty");
        PageCache cache(2);
        EXPECT_EQ(cache.find(0), nullptr);
        cache.touch(0);
        cache.drop(0);
        EXPECT_EQ(cache.size(), 0);
    }
    {
        SCOPED_TRACE("an empty result's first page holds no rows, and is held");
        PageCache cache(2);
        cache.store(0, {});
        ASSERT_NE(cache.find(0), nullptr);
        EXPECT_TRUE(cache.find(0)->empty());
    }
    {
        SCOPED_TRACE("first and a short last page");
        PageCache cache(2);
        cache.store(0, pageOf(0, 4));
        cache.store(9, pageOf(9, 1));
        EXPECT_EQ(valuesOf(cache, 0), (std::vector<qlonglong>{0, 1, 2, 3}));
        EXPECT_EQ(valuesOf(cache, 9), (std::vector<qlonglong>{900}));
    }
    {
        SCOPED_TRACE("a cache of one page");
        PageCache cache(1);
        cache.store(0, pageOf(0, 1));
        cache.store(1, pageOf(1, 1));
        EXPECT_EQ(cache.find(0), nullptr);
        EXPECT_EQ(cache.order(), (Order{1}));
        cache.store(1, pageOf(1, 2));
        EXPECT_EQ(cache.order(), (Order{1}));
    }
}

// A list keeps the rows it read while their page is held (what its writes
// compare with), and reads a page it gave up again from the file.
TEST(PageCacheInAList, APageGivenUpIsReadAgainFromTheFile) {
    sample::CallFolder calls(400);
    dao::Database db = calls.open();
    dao::Recordset list = db.OpenRecordset(QString(sample::kCallList) + " ORDER BY Razgovori.Data, Razgovori.Vreme");
    list.setCacheSize(16); // 8 pages of 2 rows
    list.MoveLast(); // the whole keyset known: no page is dropped for it later
    list.MoveFirst();
    const QVariant first = list.Value("Indeks");
    const QVariant price = list.Value("Cena");

    dao::Database other = calls.open();
    other.Execute("UPDATE Razgovori SET Cena = 999 WHERE Indeks = " + first.toString());

    list.MoveNext();
    list.MoveFirst();
    EXPECT_EQ(list.Value("Cena"), price) << "page held";

    for (int i = 0; i < 40; ++i) list.MoveNext();
    list.MoveFirst();
    EXPECT_EQ(list.Value("Indeks"), first);
    EXPECT_EQ(list.Value("Cena").toDouble(), 999.0) << "page read again";
}

} // namespace

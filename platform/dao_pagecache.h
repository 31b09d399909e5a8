// The rows a recordset has read, kept a page at a time.
#pragma once

#include <QVariant>
#include <QVector>
#include <list>
#include <unordered_map>
#include <vector>

namespace dao {

// A record as read: its values, and the row id of each table it comes from.
struct Row {
    QVector<QVariant> v;
    QVector<qint64> rowids; // one per table of the source, 0 when the join gave no row
    bool gone = false;      // deleted, here or by another program
};

// Pages of rows by page number, at most a set number of them: storing one
// more gives up the page least recently used. A page is used when stored or
// touched; looking one up leaves the order alone.
class PageCache {
public:
    explicit PageCache(int maxPages); // at least 1

    // The rows of a page, or nullptr when the cache does not hold it.
    std::vector<Row> *find(long page);
    // Makes a page held the most recently used.
    void touch(long page);
    // Keeps rows as a page (in place of those it held) and makes it the most
    // recently used; gives up the least recently used beyond the limit.
    std::vector<Row> &store(long page, std::vector<Row> rows);
    // Forgets one page, or all of them.
    void drop(long page);
    void clear();

    long size() const { return long(pages_.size()); }
    int maxPages() const { return maxPages_; }
    // The pages held, least recently used first.
    std::vector<long> order() const { return {lru_.begin(), lru_.end()}; }

private:
    // Every page held is in the order once, and no more than maxPages_ are.
    void assertInvariants() const;

    int maxPages_;
    std::unordered_map<long, std::vector<Row>> pages_;
    std::list<long> lru_; // least recently used first
};

} // namespace dao

// The recordset's cache of pages of rows, least recently used given up first.
#include "platform/dao_pagecache.h"

#include <QtGlobal>
#include <unordered_set>

namespace dao {

PageCache::PageCache(int maxPages) : maxPages_(maxPages) {}

std::vector<Row> *PageCache::find(long page) {
    auto it = pages_.find(page);
    return it == pages_.end() ? nullptr : &it->second;
}

void PageCache::touch(long page) {
    // Nothing happens when the page is already the most recent or is not held, so touching an
    // unknown page never puts a page number in the order without rows behind it.
    if (lru_.empty() || lru_.back() == page || !pages_.count(page)) return;
    lru_.remove(page);
    lru_.push_back(page);
    assertInvariants();
}

std::vector<Row> &PageCache::store(long page, std::vector<Row> rows) {
    auto it = pages_.find(page);
    if (it != pages_.end()) {
        it->second = std::move(rows);
        lru_.remove(page);
    } else {
        pages_.emplace(page, std::move(rows));
    }
    lru_.push_back(page);
    // This evicts from the front until the count fits. For example, with maxPages_ 2 holding pages
    // 5 and 7, storing 9 gives up page 5. The page just stored is at the back, so it survives as
    // long as maxPages_ is at least 1.
    while (long(lru_.size()) > maxPages_) {
        pages_.erase(lru_.front());
        lru_.pop_front();
    }
    assertInvariants();
    // The page is looked up again because emplace may have rehashed the map.
    return pages_.at(page);
}

void PageCache::drop(long page) {
    // erase returns 0 for a page not held, so dropping an unknown page leaves the order untouched.
    if (!pages_.erase(page)) return;
    lru_.remove(page);
    assertInvariants();
}

void PageCache::clear() {
    pages_.clear();
    lru_.clear();
}

void PageCache::assertInvariants() const {
#ifndef NDEBUG
    Q_ASSERT(lru_.size() == pages_.size());
    Q_ASSERT(long(lru_.size()) <= maxPages_);
    std::unordered_set<long> seen;
    for (long page : lru_) {
        Q_ASSERT(pages_.count(page));
        Q_ASSERT(seen.insert(page).second);
    }
#endif
}

} // namespace dao

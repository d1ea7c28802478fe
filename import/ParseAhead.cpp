// SPDX-License-Identifier: MIT
#include "import/ParseAhead.h"

#include <string>
#include <string_view>
#include <utility>

#include "import/CSendmailImporter.h"
#include "import/LogReader.h"

namespace morvax {

ParseAhead::ParseAhead(CSendmailImporter& importer, LogReader& file)
    : importer_(importer), file_(file) {
    thread_ = std::thread([this] { Run(); });
}

ParseAhead::~ParseAhead() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void ParseAhead::Run() {
    try {
        Chunk chunk;
        std::string_view raw;
        long long number = 0;
        while (file_.Next(raw)) {
            ++number;
            const std::string queueId = importer_.ProcessLogLine(raw);
            if (!queueId.empty()) {
                if (std::optional<MessageRecord> message = importer_.TakePending(queueId)) {
                    chunk.messages.push_back(Completed{number, std::move(*message)});
                }
            }
            if (chunk.messages.size() >= kChunkMessages || number - chunk.lines >= kChunkLines) {
                chunk.lines = number;
                Hand(chunk);
                std::lock_guard lock(mutex_);
                if (stop_) {
                    return;
                }
            }
        }
        chunk.lines = number;
        Hand(chunk);
    } catch (...) {
        std::lock_guard lock(mutex_);
        failure_ = std::current_exception();
    }
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    changed_.notify_all();
}

// Queues `chunk` (waiting while the queue is full) and leaves an empty one in its place.
void ParseAhead::Hand(Chunk& chunk) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return stop_ || ready_.size() < kQueuedChunks; });
    if (stop_) {
        return;
    }
    const long long lines = chunk.lines;
    ready_.push_back(std::move(chunk));
    chunk = Chunk{};
    if (!spare_.empty()) {
        chunk = std::move(spare_.back());
        spare_.pop_back();
    }
    lock.unlock();
    changed_.notify_all();
    // The records were allocated on this thread; freeing them here too is cheaper for the
    // allocator and keeps the work off the storing thread.
    chunk.messages.clear();
    chunk.lines = lines;
}

bool ParseAhead::Next(Chunk& chunk) {
    std::unique_lock lock(mutex_);
    // The caller's previous chunk goes back to the reading thread, which empties and refills it.
    if (chunk.messages.capacity() > 0 && spare_.size() < kQueuedChunks) {
        spare_.push_back(std::move(chunk));
    }
    changed_.wait(lock, [this] { return !ready_.empty() || finished_; });
    if (ready_.empty()) {
        if (failure_) {
            std::rethrow_exception(std::exchange(failure_, nullptr));
        }
        return false;
    }
    chunk = std::move(ready_.front());
    ready_.pop_front();
    lock.unlock();
    changed_.notify_all();
    return true;
}

}  // namespace morvax

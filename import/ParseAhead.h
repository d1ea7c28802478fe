// SPDX-License-Identifier: MIT
// Reading and assembling a log on a thread of its own. The engine's inserts are most of an
// import's work; with the lines read, normalised and assembled ahead on the second core, the
// storing thread only stores. Completed messages come over in chunks, in log order.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "import/MessageRecord.h"

namespace morvax {

class CSendmailImporter;
class LogReader;

class ParseAhead {
  public:
    struct Completed {
        long long line = 0;  // number (from 1) of the line that completed the message
        MessageRecord record;
    };
    struct Chunk {
        std::vector<Completed> messages;
        long long lines = 0;  // lines read up to the end of this chunk
    };

    static constexpr std::size_t kChunkMessages = 256;
    static constexpr long long kChunkLines = 4096;
    static constexpr std::size_t kQueuedChunks = 8;

    // Starts reading `file` from its current position into `importer`'s pending table. Both
    // belong to the reading thread until this object is destroyed or Next has returned false.
    ParseAhead(CSendmailImporter& importer, LogReader& file);
    // Stops the reading thread (if it is still going) and waits for it.
    ~ParseAhead();
    ParseAhead(const ParseAhead&) = delete;
    ParseAhead& operator=(const ParseAhead&) = delete;

    // The next chunk; false once the file is read to its end (or to a read error: see the
    // reader's Failed()) and every chunk was taken. Rethrows what the reading thread threw.
    [[nodiscard]] bool Next(Chunk& chunk);

  private:
    void Run();
    void Hand(Chunk& chunk);

    CSendmailImporter& importer_;
    LogReader& file_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Chunk> ready_;
    std::vector<Chunk> spare_;  // emptied chunks, whose vectors are used again
    bool finished_ = false;
    bool stop_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

}  // namespace morvax

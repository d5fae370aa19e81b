// Change requests on their way to the files: queued while a batch is prepared, then turned into
// the edits of one write batch, with the new files they ask for made at once in a granted
// folder. ChangeQueue is thread-safe; stageChanges() does blocking file I/O on the library's
// queue.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/photos/AssetFileWriter.h"
#include "kit/photos/ChangeRequest.h"
#include "kit/photos/LibraryError.h"
#include "kit/photos/detail/Core.h"

namespace kit::photos::detail {

// One performChanges() call.
struct ChangeJob {
    std::function<void(ChangeRequests&)> block;
    std::function<void(std::optional<LibraryError>)> completion;
    std::optional<LibraryError> error;
    std::vector<std::size_t> writes;  // places among the batch's results
};

// Jobs asked for while others are being prepared join them, so that a stream of one-photo edits
// is written as a batch and made durable together.
class ChangeQueue {
public:
    // Queues `job`. True when the caller must post a drain of the queue: none is on its way.
    bool add(ChangeJob job);
    // The jobs waiting. Once it returns none, the next add() asks for a drain again.
    std::vector<ChangeJob> take();

private:
    std::mutex mutex_;
    std::vector<ChangeJob> jobs_;  // under mutex_
    bool drainPosted_ = false;     // under mutex_
};

// A copy the batch makes, and the placeholder its asset answers to.
struct NewFile {
    std::size_t write;  // place among the batch's results
    std::string placeholder;
};

// What the staged requests are waiting for.
struct StagedChanges {
    std::vector<std::filesystem::path> touched;           // files already made
    std::vector<NewFile> newFiles;                        // copies the batch makes
    std::unordered_map<std::string, std::string> newIds;  // placeholder of each file made
};

// Hands the requests' edits to `batch`, noting their places in `writes`; files made from data or
// copied from another file are written at once, under their first free name. The first request
// that cannot be made ends the list.
std::optional<LibraryError> stageChanges(Core& core, const ChangeRequests& requests,
                                         AssetFileWriter::Batch& batch,
                                         std::vector<std::size_t>& writes, StagedChanges& staged);

}  // namespace kit::photos::detail

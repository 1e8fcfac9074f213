#pragma once

class CancellationToken;
class QNetworkReply;

// Runs a local event loop until the reply finishes, aborting it once the run is cancelled (checked every
// 50 ms: the downloads run on worker threads that nothing else wakes). Returns whether it was cancelled.
bool waitForReply(QNetworkReply &reply, const CancellationToken &cancellation);

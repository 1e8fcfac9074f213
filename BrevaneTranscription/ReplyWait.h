#pragma once

class CancellationToken;
class QNetworkReply;

// Runs a local event loop on the calling worker thread until the reply finishes; cancelling the run aborts the
// reply at once (the cancel wakes the loop, nothing polls). Returns whether it was cancelled.
bool waitForReply(QNetworkReply &reply, const CancellationToken &cancellation);

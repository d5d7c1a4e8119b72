#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <mutex>

// Places in line for commands that must reach a server in the order they
// were given although they run on a queue of several threads. A place is
// taken when the command is queued; its operation waits for its turn before
// sending and passes the turn on when its request is over.
class KLCommandSequence {
public:
    quint64 take();
    // Blocks until every earlier place has passed its turn.
    void waitForTurn(quint64 place);
    void pass(quint64 place);

    // Waits for the turn on construction and passes it on destruction.
    class Turn {
    public:
        Turn(KLCommandSequence &sequence, quint64 place);
        ~Turn();
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;

    private:
        KLCommandSequence &mSequence;
        const quint64 mPlace;
    };

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    quint64 mNext = 0;
    quint64 mServing = 0;
};

/*
 * Hands out increasing places and lets each holder go on only once every lower place has passed
 * its turn; Turn ties the wait and the pass to one scope.
 */
#include "service/operation/KLCommandSequence.h"

quint64 KLCommandSequence::take()
{
    std::lock_guard guard(mLock);
    return mNext++;
}

void KLCommandSequence::waitForTurn(quint64 place)
{
    std::unique_lock guard(mLock);
    mChanged.wait(guard, [&] { return mServing >= place; });
}

void KLCommandSequence::pass(quint64 place)
{
    {
        std::lock_guard guard(mLock);
        // A pass for a place that was already overtaken returns here, so the serving counter never
        // moves back.
        if (mServing > place)
            return;
        mServing = place + 1;
    }
    mChanged.notify_all();
}

KLCommandSequence::Turn::Turn(KLCommandSequence &sequence, quint64 place)
    : mSequence(sequence)
    , mPlace(place)
{
    mSequence.waitForTurn(mPlace);
}

KLCommandSequence::Turn::~Turn() { mSequence.pass(mPlace); }

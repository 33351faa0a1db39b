#pragma once

#include "platform/secure_random.h"

// Predictable "random" bytes: each byte is the next value of a counter, so
// tests know every state, verifier and nonce in advance.
class FakeSecureRandom final : public platform::SecureRandom
{
public:
    explicit FakeSecureRandom(unsigned char start = 0) : _next(start) {}

    QByteArray bytes(int count) override
    {
        QByteArray out(count, Qt::Uninitialized);
        for (int i = 0; i < count; ++i)
            out[i] = char(_next++);
        return out;
    }

private:
    unsigned char _next;
};

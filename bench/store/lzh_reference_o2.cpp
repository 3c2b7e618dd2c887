// The plain reference coder, built at -O2 like the classic coder it transcribes: the baseline
// the tuned coder is measured against.
#include "lzh_reference.h"

QByteArray referenceCompress(const QByteArray& input)
{
    return LzhReference::compress(input);
}

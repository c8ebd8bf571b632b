/*
 * Builds a fresh command file by repeating one encoded "0" line.
 */
#include "CommandProtocol.h"

#include "LineBuffer.h"

namespace quendrix::command {

QByteArray freshFile()
{
    return (LineBuffer::encode(off) + "\r\n").repeated(freshLineCount);
}

} // namespace quendrix::command

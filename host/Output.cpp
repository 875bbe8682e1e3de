// The console host's output: a buffered stream over a C stream that
// remembers the first write error.
#include "Output.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

OutputBuffer::OutputBuffer(std::FILE* file, std::size_t capacity) : file_(file), buffer_(capacity) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

OutputBuffer::~OutputBuffer() {
    sync();
}

bool OutputBuffer::write(const char* text, std::size_t size) {
    if (failed_)
        return false;
    errno = 0;
    if ((size && std::fwrite(text, 1, size, file_) != size) || std::fflush(file_) != 0) {
        int error = errno;
        failed_ = true;
        failure_ = error ? std::strerror(error) : "write error";
    }
    return !failed_;
}

bool OutputBuffer::drain() {
    const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return write(buffer_.data(), size);
}

OutputBuffer::int_type OutputBuffer::overflow(int_type c) {
    if (!drain())
        return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    if (buffer_.empty())
        return write(&ch, 1) ? c : traits_type::eof();
    *pptr() = ch;
    pbump(1);
    return c;
}

std::streamsize OutputBuffer::xsputn(const char* text, std::streamsize count) {
    if (count > epptr() - pptr()) {
        // Too long for the room left: what is buffered, then the text.
        if (!drain() || !write(text, static_cast<std::size_t>(count)))
            return 0;
        return count;
    }
    std::memcpy(pptr(), text, static_cast<std::size_t>(count));
    pbump(static_cast<int>(count));
    return count;
}

int OutputBuffer::sync() {
    return drain() ? 0 : -1;
}

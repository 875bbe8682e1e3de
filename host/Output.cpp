// The console host's output: a buffered stream over a C stream that
// remembers the first write error.
#include "Output.h"

#include <cerrno>
#include <cstring>

OutputBuffer::OutputBuffer(std::FILE* file, std::size_t capacity) : file_(file), buffer_(capacity) {}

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
    const std::size_t size = used_;
    used_ = 0;
    return write(buffer_.data(), size);
}

bool OutputBuffer::append(const char* text, std::size_t size) {
    if (size == 0)
        return !failed_;
    if (size > buffer_.size() - used_) {
        // Too long for the room left: what is buffered, then the text.
        if (!drain())
            return false;
        if (size > buffer_.size())
            return write(text, size);
    }
    std::memcpy(buffer_.data() + used_, text, size);
    used_ += size;
    return true;
}

OutputBuffer::int_type OutputBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return drain() ? traits_type::not_eof(c) : traits_type::eof();
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

std::streamsize OutputBuffer::xsputn(const char* text, std::streamsize count) {
    // Runs of plain bytes as they are, each control byte as \xNN; nothing
    // is allocated, so that output goes on when memory has run out.
    static const char digits[] = "0123456789abcdef";
    const std::size_t size = static_cast<std::size_t>(count);
    std::size_t plain = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if ((byte >= 0x20 && byte != 0x7f) || byte == '\n' || byte == '\t')
            continue;
        const char shown[] = {'\\', 'x', digits[byte >> 4], digits[byte & 0xf]};
        if (!append(text + plain, i - plain) || !append(shown, sizeof shown))
            return 0;
        plain = i + 1;
    }
    return append(text + plain, size - plain) ? count : 0;
}

int OutputBuffer::sync() {
    return drain() ? 0 : -1;
}

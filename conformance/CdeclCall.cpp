// The 32-bit x86 call helper: a cdecl caller written out by hand, so that
// the stack pointer can be read on both sides of the call.
#include "CdeclCall.h"

#if defined(__i386__)
// callMeasured(function, words, count, result), itself cdecl: saves the
// stack pointer, pushes the words from the last to the first, calls, and
// returns the stack pointer after the call minus the one before it.
asm(R"(
    .text
    .p2align 4
ds_call_measured:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl %esp, %edi
    movl 12(%ebp), %esi
    movl 16(%ebp), %ecx
1:  testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%esi,%ecx,4)
    jmp 1b
2:  movl %esp, %ebx
    call *8(%ebp)
    movl 20(%ebp), %ecx
    movl %eax, (%ecx)
    movl %esp, %eax
    subl %ebx, %eax
    movl %edi, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");

extern "C" std::uint32_t dsCallMeasured(std::uintptr_t function, const std::uint32_t* words,
                                        std::uint32_t count,
                                        std::uint32_t* result) __asm__("ds_call_measured");

std::uint32_t callMeasured(std::uintptr_t function, const std::uint32_t* words, std::uint32_t count,
                           std::uint32_t* result) {
    return dsCallMeasured(function, words, count, result);
}
#endif

// The checked call into the library (32-bit Windows) and the report of a broken convention.
#include "hostsim/runtime/host_call.h"

#include "hostsim/runtime/host_sink.h"

#include <cstdio>
#include <cstdlib>

#if HOSTSIM_CHECKS_HOST_CALLS
// HostSimCallAsHost(function, words, count, self, report): report[0] receives the bytes the
// callee removed, report[1] 1 when EBX, ESI and EDI came back with the values they went in with.
// The caller's stack pointer is kept in EBP, which every convention of the host preserves, and
// put back before returning, so a callee that removes too many or too few bytes is measured
// without harm to this frame. Written in assembly: C++ has no way to see the stack pointer
// around one call.
extern "C" uint32_t HostSimCallAsHost(const void* function, const uint32_t* words, uint32_t count, void* self,
                                      int32_t* report);
asm(R"(
    .text
    .p2align 4
    .globl _HostSimCallAsHost
    .def _HostSimCallAsHost; .scl 2; .type 32; .endef
_HostSimCallAsHost:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 16(%ebp), %ecx
    movl 12(%ebp), %edx
1:  testl %ecx, %ecx
    jz 2f
    pushl -4(%edx,%ecx,4)
    decl %ecx
    jmp 1b
2:  movl 20(%ebp), %ecx
    movl 8(%ebp), %eax
    movl $0x0B5E0B5E, %ebx
    movl $0x05E105E1, %esi
    movl $0x0D1E0D1E, %edi
    call *%eax
    movl %esp, %ecx
    subl %ebp, %ecx
    addl $12, %ecx
    movl 16(%ebp), %edx
    leal (%ecx,%edx,4), %ecx
    movl 24(%ebp), %edx
    movl %ecx, (%edx)
    xorl %ecx, %ecx
    cmpl $0x0B5E0B5E, %ebx
    jne 3f
    cmpl $0x05E105E1, %esi
    jne 3f
    cmpl $0x0D1E0D1E, %edi
    jne 3f
    incl %ecx
3:  movl %ecx, 4(%edx)
    leal -12(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");
#endif

namespace HostSim {

#if HOSTSIM_CHECKS_HOST_CALLS
StackReport CallAsHost(const void* function, const uint32_t* words, size_t count, void* self) {
  int32_t measured[2] = {0, 0};
  StackReport report;
  report.result = HostSimCallAsHost(function, words, static_cast<uint32_t>(count), self, measured);
  report.bytesRemoved = measured[0];
  report.registersKept = measured[1] != 0;
  return report;
}
#endif

const char* ConventionBreak(HostConvention convention, size_t pushed, const StackReport& report) {
  if (report.bytesRemoved != BytesTheCalleeRemoves(convention, pushed))
    return "the callee removed another number of argument bytes than the host's call leaves to it";
  if (!report.registersKept) return "the callee changed EBX, ESI or EDI, which the host's calls expect kept";
  return "";
}

namespace {

[[noreturn]] void EndTheRun(const char* routine, HostConvention convention, size_t pushed, const StackReport& report) {
  const char* name = convention == HostConvention::Stdcall    ? "stdcall"
                     : convention == HostConvention::Thiscall ? "thiscall"
                                                              : "cdecl";
  std::fflush(stdout);
  std::fprintf(stderr,
               "the library's %s breaks the host's calling convention (%s, %d argument bytes for "
               "the callee to remove): %s; it removed %d bytes\n",
               routine, name, static_cast<int>(BytesTheCalleeRemoves(convention, pushed)),
               ConventionBreak(convention, pushed, report), static_cast<int>(report.bytesRemoved));
  std::fflush(stderr);
  std::_Exit(kExitFatal);
}

ConventionBreakHandler breakHandler = EndTheRun;

}  // namespace

void ReportConventionBreak(const char* routine, HostConvention convention, size_t pushed, const StackReport& report) {
  breakHandler(routine, convention, pushed, report);
}

ConventionBreakHandler SetConventionBreakHandler(ConventionBreakHandler handler) {
  const ConventionBreakHandler before = breakHandler;
  breakHandler = handler ? handler : EndTheRun;
  return before;
}

}  // namespace HostSim

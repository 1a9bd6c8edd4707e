/* Runs under qemu-i386 with the 32-bit wine root's qemu mends preloaded
 * (tools/wine32/qemu_i386_mends.c) and checks that the process sees what the Linux kernel gives:
 *  - mmap with MAP_FIXED_NOREPLACE over a taken range fails with EEXIST and maps nothing;
 *  - each fault signal's frame carries the kernel's trap number (and qemu's error code, which
 *    was right already, stays as it was);
 *  - sigaction reports the handler the process installed, not the mends' wrapper.
 * Prints one line per failed check and exits 1 when there is any. */
#define _GNU_SOURCE
#include <errno.h>
#include <setjmp.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <ucontext.h>

#ifndef MAP_FIXED_NOREPLACE
#define MAP_FIXED_NOREPLACE 0x100000
#endif

static sigjmp_buf resume;
static volatile int seen_signal, seen_trap, seen_error;

static void record_fault(int sig, siginfo_t *info, void *context) {
  (void)info;
  const ucontext_t *uc = context;
  seen_signal = sig;
  seen_trap = (int)uc->uc_mcontext.gregs[REG_TRAPNO];
  seen_error = (int)uc->uc_mcontext.gregs[REG_ERR];
  siglongjmp(resume, 1);
}

static int failures;
static void fail(const char *what) {
  printf("FAILED: %s\n", what);
  failures++;
}

static char *read_only_page;
static void read_unmapped(void) { (void)*(volatile char *)16; }
static void write_read_only(void) { *(volatile char *)read_only_page = 1; }
static void invalid_opcode(void) { __asm__ volatile("ud2"); }
static void privileged(void) { __asm__ volatile("hlt"); }
static void divide_by_zero(void) { __asm__ volatile("xorl %%ecx, %%ecx; divl %%ecx" ::: "eax", "ecx", "edx"); }
static void breakpoint(void) { __asm__ volatile("int3"); }

/* Error code bits of a page fault: 2 written, 4 from user mode. */
static const struct {
  const char *name;
  void (*run)(void);
  int signal, trap, error_mask, error;
} kFaults[] = {
  {"read of an unmapped page", read_unmapped, SIGSEGV, 14, 6, 4},
  {"write to a read-only page", write_read_only, SIGSEGV, 14, 6, 6},
  {"ud2", invalid_opcode, SIGILL, 6, 0, 0},
  {"hlt in user mode", privileged, SIGSEGV, 13, 0, 0},
  {"integer division by zero", divide_by_zero, SIGFPE, 0, 0, 0},
  {"int3", breakpoint, SIGTRAP, 3, 0, 0},
};

static void check_faults(void) {
  static const int signals[] = {SIGSEGV, SIGILL, SIGFPE, SIGTRAP};
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_sigaction = record_fault;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  for (size_t i = 0; i < sizeof signals / sizeof signals[0]; i++) sigaction(signals[i], &action, NULL);

  struct sigaction reported;
  if (sigaction(SIGSEGV, NULL, &reported) != 0 || reported.sa_sigaction != record_fault)
    fail("sigaction reports another handler than the one installed");

  read_only_page = mmap(NULL, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  for (size_t i = 0; i < sizeof kFaults / sizeof kFaults[0]; i++) {
    seen_signal = seen_trap = seen_error = -1;
    if (!sigsetjmp(resume, 1)) kFaults[i].run();
    if (seen_signal != kFaults[i].signal || seen_trap != kFaults[i].trap ||
        (seen_error & kFaults[i].error_mask) != kFaults[i].error) {
      printf("FAILED: %s: signal %d trap %d error %d, the kernel gives signal %d trap %d\n",
             kFaults[i].name, seen_signal, seen_trap, seen_error, kFaults[i].signal, kFaults[i].trap);
      failures++;
    }
  }
}

/* Bytes mapped in the process: neighbouring mappings may merge, their total does not hide one. */
static unsigned long long mapped_bytes(void) {
  FILE *maps = fopen("/proc/self/maps", "r");
  unsigned long long total = 0;
  unsigned long start, end;
  char line[512];
  if (!maps) return 0;
  while (fgets(line, sizeof line, maps))
    if (sscanf(line, "%lx-%lx", &start, &end) == 2) total += end - start;
  fclose(maps);
  return total;
}

static void check_fixed_noreplace(void) {
  const int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE;
  /* A range that is free: ask the system for one, give it back, then ask for it by address. */
  void *wanted = mmap(NULL, 1 << 20, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  munmap(wanted, 1 << 20);
  void *first = mmap(wanted, 1 << 20, PROT_NONE, flags, -1, 0);
  if (first != wanted) fail("MAP_FIXED_NOREPLACE over a free range did not map where asked");
  unsigned long long before = mapped_bytes();
  errno = 0;
  void *second = mmap(wanted, 1 << 20, PROT_NONE, flags, -1, 0);
  if (second != MAP_FAILED || errno != EEXIST)
    fail("MAP_FIXED_NOREPLACE over a taken range did not fail with EEXIST");
  if (mapped_bytes() != before) fail("MAP_FIXED_NOREPLACE over a taken range left a mapping elsewhere");
}

int main(void) {
  check_fixed_noreplace();
  check_faults();
  if (failures == 0) printf("qemu mends: mmap and %zu fault kinds as the kernel gives them\n",
                            sizeof kFaults / sizeof kFaults[0]);
  return failures ? 1 : 0;
}

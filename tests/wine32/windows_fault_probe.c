/* Runs in the 32-bit wine root and checks that faults reach a Windows program as the exceptions
 * Windows raises for them: wine picks the exception from the signal frame's trap number, which
 * qemu-i386 gets wrong unless the root's qemu mends are preloaded (every access violation then
 * arrived as an illegal instruction, and guard pages never fired). A vectored handler records
 * each exception and mends its cause, so the faulting instruction runs again and succeeds.
 * Prints one line per failed check and exits 1 when there is any. */
#include <stdio.h>
#include <windows.h>

static DWORD seen_code;
static ULONG_PTR seen_access, seen_address;
static int exceptions;

static LONG CALLBACK record_and_mend(EXCEPTION_POINTERS *pointers) {
  const EXCEPTION_RECORD *record = pointers->ExceptionRecord;
  /* A wrong exception is mended wrongly and the fault comes back: stop rather than loop. */
  if (++exceptions > 3) {
    printf("FAILED: exception %#lx keeps coming back\n", (unsigned long)record->ExceptionCode);
    fflush(stdout);
    ExitProcess(1);
  }
  seen_code = record->ExceptionCode;
  seen_access = record->NumberParameters >= 2 ? record->ExceptionInformation[0] : (ULONG_PTR)-1;
  seen_address = record->NumberParameters >= 2 ? record->ExceptionInformation[1] : 0;
  DWORD old;
  switch (record->ExceptionCode) {
  case EXCEPTION_ACCESS_VIOLATION:
    /* Commit (or unprotect) the page, then the access is tried again. */
    if (!VirtualAlloc((void *)seen_address, 1, MEM_COMMIT, PAGE_READWRITE) &&
        !VirtualProtect((void *)seen_address, 1, PAGE_READWRITE, &old))
      return EXCEPTION_CONTINUE_SEARCH;
    return EXCEPTION_CONTINUE_EXECUTION;
  case EXCEPTION_ILLEGAL_INSTRUCTION:
  case EXCEPTION_INT_DIVIDE_BY_ZERO:
    /* ud2 and "divl %ecx" are both two bytes long. */
    pointers->ContextRecord->Eip += 2;
    return EXCEPTION_CONTINUE_EXECUTION;
  case STATUS_GUARD_PAGE_VIOLATION:
    return EXCEPTION_CONTINUE_EXECUTION;  /* the guard is gone once it fired */
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

static char *page(DWORD allocation, DWORD protection) {
  return VirtualAlloc(NULL, 4096, allocation, protection);
}

static char *target;
static void read_reserved(void) { (void)*(volatile char *)target; }
static void write_read_only(void) { *(volatile char *)target = 1; }
static void read_guarded(void) { (void)*(volatile char *)target; }
static void invalid_opcode(void) { __asm__ volatile("ud2"); }
static void divide_by_zero(void) {
  __asm__ volatile("xorl %%ecx, %%ecx; divl %%ecx" ::: "eax", "ecx", "edx");
}

int main(void) {
  static const struct {
    const char *name;
    DWORD allocation, protection;  /* of the page the case touches; 0: none */
    void (*run)(void);
    DWORD code;
    ULONG_PTR access;  /* ExceptionInformation[0] of an access violation: 0 read, 1 write */
  } cases[] = {
    {"read of a reserved page", MEM_RESERVE, PAGE_NOACCESS, read_reserved, EXCEPTION_ACCESS_VIOLATION, 0},
    {"write to a read-only page", MEM_RESERVE | MEM_COMMIT, PAGE_READONLY, write_read_only,
     EXCEPTION_ACCESS_VIOLATION, 1},
    {"read of a guard page", MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE | PAGE_GUARD, read_guarded,
     STATUS_GUARD_PAGE_VIOLATION, 0},
    {"ud2", 0, 0, invalid_opcode, EXCEPTION_ILLEGAL_INSTRUCTION, 0},
    {"integer division by zero", 0, 0, divide_by_zero, EXCEPTION_INT_DIVIDE_BY_ZERO, 0},
  };
  AddVectoredExceptionHandler(1, record_and_mend);
  int failures = 0;
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    target = cases[i].allocation ? page(cases[i].allocation, cases[i].protection) : NULL;
    exceptions = 0;
    seen_code = 0;
    cases[i].run();
    int is_access = cases[i].code == EXCEPTION_ACCESS_VIOLATION;
    if (exceptions != 1 || seen_code != cases[i].code ||
        (is_access && (seen_access != cases[i].access || seen_address != (ULONG_PTR)target))) {
      printf("FAILED: %s: %d exception(s), the last %#lx (access %lu at %#lx), Windows raises %#lx once\n",
             cases[i].name, exceptions, (unsigned long)seen_code, (unsigned long)seen_access,
             (unsigned long)seen_address, (unsigned long)cases[i].code);
      failures++;
    }
  }
  if (failures == 0) printf("faults: %u kinds raised as Windows raises them\n", (unsigned)(sizeof cases / sizeof cases[0]));
  return failures ? 1 : 0;
}

/* tests/vm/wine/ShortReads.c - preloaded into Wine: a file system whose reads return less than asked for.
 *
 * POSIX lets read() and pread() return fewer bytes than requested before the end of a file, and
 * network and FUSE file systems do so at their transfer size. Loaded with LD_PRELOAD, this makes every
 * pread of more than 500 KiB from a file under a folder named "short-reads" return 500 KiB, so that a
 * program copied there is loaded by Wine as from such a file system. Everything else reads as usual.
 *
 * Built for the Wine loader's architecture (i386 for wine, x86_64 for wine64) without linking the C
 * library, whose headers the host may not have for i386: the calls go straight to the kernel, and only
 * errno is taken from the C library the process has loaded.
 */
typedef unsigned long size_t;
typedef long ssize_t;

extern int* __errno_location(void);

#define SHORT_READ 512000UL

#if defined(__i386__)
#define SYS_READLINK 85
#define SYS_PREAD64 180
static long Call3(long Number, long A, long B, long C) {
  long Result;
  __asm__ volatile("int $0x80" : "=a"(Result) : "0"(Number), "b"(A), "c"(B), "d"(C) : "memory");
  return Result;
}
static long Pread64(int Fd, void* Buffer, size_t Count, long long Offset) {
  long Result;
  __asm__ volatile("int $0x80"
                   : "=a"(Result)
                   : "0"(SYS_PREAD64), "b"(Fd), "c"(Buffer), "d"(Count), "S"((unsigned long)Offset),
                     "D"((unsigned long)((unsigned long long)Offset >> 32))
                   : "memory");
  return Result;
}
#elif defined(__x86_64__)
#define SYS_READLINK 89
#define SYS_PREAD64 17
static long Call3(long Number, long A, long B, long C) {
  long Result;
  __asm__ volatile("syscall" : "=a"(Result) : "0"(Number), "D"(A), "S"(B), "d"(C) : "rcx", "r11", "memory");
  return Result;
}
static long Pread64(int Fd, void* Buffer, size_t Count, long long Offset) {
  long Result;
  register long R10 __asm__("r10") = (long)Offset;
  __asm__ volatile("syscall"
                   : "=a"(Result)
                   : "0"(SYS_PREAD64), "D"((long)Fd), "S"(Buffer), "d"(Count), "r"(R10)
                   : "rcx", "r11", "memory");
  return Result;
}
#else
#error "ShortReads.c is for the i386 and x86_64 Wine loaders"
#endif

/* Whether Fd is a file under a folder named "short-reads". */
static int UnderShortReads(int Fd) {
  char Link[32] = "/proc/self/fd/";
  char Path[4096];
  char Digits[12];
  int Length = 14, Count = 0;
  unsigned Value = (unsigned)Fd;
  do {
    Digits[Count++] = (char)('0' + Value % 10);
    Value /= 10;
  } while (Value);
  while (Count) Link[Length++] = Digits[--Count];
  Link[Length] = 0;
  long PathLength = Call3(SYS_READLINK, (long)Link, (long)Path, sizeof Path - 1);
  if (PathLength <= 0) return 0;
  static const char Folder[] = "/short-reads/";
  for (long Start = 0; Start + (long)sizeof Folder - 1 <= PathLength; ++Start) {
    long Matched = 0;
    while (Matched < (long)sizeof Folder - 1 && Path[Start + Matched] == Folder[Matched]) ++Matched;
    if (Matched == (long)sizeof Folder - 1) return 1;
  }
  return 0;
}

static ssize_t ShortPread(int Fd, void* Buffer, size_t Count, long long Offset) {
  if (Count > SHORT_READ && UnderShortReads(Fd)) Count = SHORT_READ;
  const long Result = Pread64(Fd, Buffer, Count, Offset);
  if (Result < 0 && Result > -4096) {
    *__errno_location() = (int)-Result;
    return -1;
  }
  return Result;
}

ssize_t pread64(int Fd, void* Buffer, size_t Count, long long Offset) {
  return ShortPread(Fd, Buffer, Count, Offset);
}
ssize_t pread(int Fd, void* Buffer, size_t Count, long Offset) {
  return ShortPread(Fd, Buffer, Count, Offset);
}

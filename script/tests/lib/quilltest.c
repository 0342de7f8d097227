/* Functions the library-call tests bind from scripts: one of each parameter and
   result kind, in both calling conventions where the platform has two. */
#include <stdio.h>
#include <string.h>

#if defined(__i386__)
#define CALLEE_POPS __attribute__((stdcall))
#else
#define CALLEE_POPS
#endif

int add_c(int a, int b) { return a + b; }
int CALLEE_POPS add_std(int a, int b) { return a + b; }
int CALLEE_POPS negate(int a) { return -a; }

/* Writes into the caller's buffer and returns a text of its own. */
const char* CALLEE_POPS greet(char* name) {
    static char out[1100];
    snprintf(out, sizeof out, "hello %s", name);
    strcat(name, "!");
    return out;
}
const char* no_text(void) { return NULL; }
int text_length(const char* s) { return (int)strlen(s); }

void CALLEE_POPS set_seven(int* p) { *p = 7; }
void add_into(int* total, int step) { *total += step; }

int sum6(int a, int b, int c, int d, int e, int f) { return a + 10 * b + 100 * c + 1000 * d + 10000 * e + 100000 * f; }
int sum7(int a, int b, int c, int d, int e, int f, int g) { return a + b + c + d + e + f + g; }

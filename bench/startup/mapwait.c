/* mapwait: starts a program and prints how long it took until its top-level
 * window with the given title was mapped, then its resident memory and the
 * processor time it has used a second later, then ends it.
 *
 *   mapwait TITLE PROGRAM [ARGS...]
 *   prints: "<milliseconds to map> <VmRSS kB one second after start> <pid>
 *            <processor milliseconds (user + system) one second after start>"
 *
 * The processor time depends far less on other load of the machine than the
 * time to map does, so it tells two programs apart on a busy machine too.
 *
 * It listens on the root window for MapNotify (run it without a window
 * manager, so that top-level windows are the root's children) and needs no
 * polling, so the figure is the program's own start-up time. */
#define _DEFAULT_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static int has_title(Display* d, Window w, const char* title) {
    char* name = NULL;
    int match = 0;
    if (XFetchName(d, w, &name) && name) {
        match = strcmp(name, title) == 0;
        XFree(name);
    }
    return match;
}

static long rss_kb(pid_t pid) {
    char path[64], line[256];
    long kb = -1;
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE* f = fopen(path, "r");
    if (!f)
        return -1;
    while (fgets(line, sizeof line, f))
        if (sscanf(line, "VmRSS: %ld", &kb) == 1)
            break;
    fclose(f);
    return kb;
}

/* Processor time used so far by all threads of the process, in
 * milliseconds (from the scheduler's nanosecond counts); -1 if unknown.
 * Threads that have already ended are not counted. */
static double cpu_ms(pid_t pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/task", (int)pid);
    DIR* tasks = opendir(path);
    if (!tasks)
        return -1;
    double ns = 0;
    struct dirent* entry;
    while ((entry = readdir(tasks))) {
        if (entry->d_name[0] == '.')
            continue;
        char stat[320];
        snprintf(stat, sizeof stat, "%s/%s/schedstat", path, entry->d_name);
        FILE* f = fopen(stat, "r");
        double run;
        if (f && fscanf(f, "%lf", &run) == 1)
            ns += run;
        if (f)
            fclose(f);
    }
    closedir(tasks);
    return ns / 1e6;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: mapwait TITLE PROGRAM [ARGS...]\n");
        return 2;
    }
    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "mapwait: cannot open display\n");
        return 2;
    }
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);

    double start = now_ms();
    pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    double mapped = -1;
    while (mapped < 0) {
        if (now_ms() - start > 10000) {
            fprintf(stderr, "mapwait: no window \"%s\" within 10 s\n", argv[1]);
            kill(pid, SIGKILL);
            return 1;
        }
        if (!XPending(d)) {
            usleep(200);
            continue;
        }
        XEvent ev;
        XNextEvent(d, &ev);
        if (ev.type == MapNotify && has_title(d, ev.xmap.window, argv[1]))
            mapped = now_ms() - start;
    }
    double rest = 1000 - (now_ms() - start);
    if (rest > 0)
        usleep((useconds_t)(rest * 1000));
    long kb = rss_kb(pid);
    double cpu = cpu_ms(pid);
    printf("%.1f %ld %d %.0f\n", mapped, kb, (int)pid, cpu);
    fflush(stdout);
    kill(pid, SIGTERM);
    waitpid(pid, NULL, 0);
    XCloseDisplay(d);
    return 0;
}

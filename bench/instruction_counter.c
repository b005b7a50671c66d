/* A qemu plugin that prints how many instructions the program executed. Given the argument
 * "blocks=on", it prints instead a line "block ADDRESS SIZE TIMES" for each translated block that
 * ran: its first guest address in hexadecimal, its instructions and how often it ran, so that the
 * instructions can be laid at the doors of procedures. The plugin interface has no packaged header,
 * so the little of it that is needed is declared here. */
#include <inttypes.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct block;
enum { INLINE_ADD_U64 };

void qemu_plugin_register_vcpu_tb_trans_cb(uint64_t id,
                                           void (*translated)(uint64_t, struct block*));
size_t qemu_plugin_tb_n_insns(const struct block*);
uint64_t qemu_plugin_tb_vaddr(const struct block*);
void qemu_plugin_register_vcpu_tb_exec_inline(struct block*, int operation, void* to,
                                              uint64_t value);
void qemu_plugin_register_atexit_cb(uint64_t id, void (*exited)(uint64_t, void*), void* data);

int qemu_plugin_version = 1;

static uint64_t executed;

/* A block translated again, after its code changed or was flushed, gets a record of its own. */
struct BlockRecord {
    struct BlockRecord* next;
    uint64_t address, size, times;
};

static struct BlockRecord* blocks;
static pthread_mutex_t blocksMutex = PTHREAD_MUTEX_INITIALIZER;

static void CountInstructions(uint64_t id, struct block* block) {
    (void)id;
    qemu_plugin_register_vcpu_tb_exec_inline(block, INLINE_ADD_U64, &executed,
                                             qemu_plugin_tb_n_insns(block));
}

static void CountBlock(uint64_t id, struct block* block) {
    (void)id;
    struct BlockRecord* record = calloc(1, sizeof *record);
    if (!record) abort();
    record->address = qemu_plugin_tb_vaddr(block);
    record->size = qemu_plugin_tb_n_insns(block);
    pthread_mutex_lock(&blocksMutex);
    record->next = blocks;
    blocks = record;
    pthread_mutex_unlock(&blocksMutex);
    qemu_plugin_register_vcpu_tb_exec_inline(block, INLINE_ADD_U64, &record->times, 1);
}

static void PrintCount(uint64_t id, void* data) {
    (void)id, (void)data;
    printf("%" PRIu64 "\n", executed);
    fflush(stdout);
}

static void PrintBlocks(uint64_t id, void* data) {
    (void)id, (void)data;
    for (const struct BlockRecord* record = blocks; record; record = record->next)
        if (record->times)
            printf("block %" PRIx64 " %" PRIu64 " %" PRIu64 "\n", record->address, record->size,
                   record->times);
    fflush(stdout);
}

int qemu_plugin_install(uint64_t id, const void* info, int argc, char** argv) {
    (void)info;
    const int byBlock = argc == 1 && strcmp(argv[0], "blocks=on") == 0;
    if (argc && !byBlock) {
        fprintf(stderr, "instruction counter: the one argument it knows is blocks=on\n");
        return 1;
    }
    qemu_plugin_register_vcpu_tb_trans_cb(id, byBlock ? CountBlock : CountInstructions);
    qemu_plugin_register_atexit_cb(id, byBlock ? PrintBlocks : PrintCount, NULL);
    return 0;
}

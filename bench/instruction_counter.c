/* A qemu plugin that prints how many instructions the program executed. The plugin interface has no
 * packaged header, so the little of it that is needed is declared here. */
#include <inttypes.h>
#include <stdio.h>

struct block;
enum { INLINE_ADD_U64 };

void qemu_plugin_register_vcpu_tb_trans_cb(uint64_t id,
                                           void (*translated)(uint64_t, struct block*));
size_t qemu_plugin_tb_n_insns(const struct block*);
void qemu_plugin_register_vcpu_tb_exec_inline(struct block*, int operation, void* to,
                                              uint64_t value);
void qemu_plugin_register_atexit_cb(uint64_t id, void (*exited)(uint64_t, void*), void* data);

int qemu_plugin_version = 1;

static uint64_t executed;

static void OnTranslation(uint64_t id, struct block* block) {
    (void)id;
    qemu_plugin_register_vcpu_tb_exec_inline(block, INLINE_ADD_U64, &executed,
                                             qemu_plugin_tb_n_insns(block));
}

static void OnExit(uint64_t id, void* data) {
    (void)id, (void)data;
    printf("%" PRIu64 "\n", executed);
    fflush(stdout);
}

int qemu_plugin_install(uint64_t id, const void* info, int argc, char** argv) {
    (void)info, (void)argc, (void)argv;
    qemu_plugin_register_vcpu_tb_trans_cb(id, OnTranslation);
    qemu_plugin_register_atexit_cb(id, OnExit, NULL);
    return 0;
}

/* A stand-in for libasound.so.2 with the sequencer functions the game calls,
 * for machines without a kernel sequencer. It is built against the real ALSA
 * header, so the game's own declarations are checked against it.
 *
 * FAKE_SEQ_PORTS lists the ports, "client:port:caps:type:client name:port name"
 * separated by ';' (numbers may be hex). Unset, the sequencer does not open
 * (ENOENT, as without a sound card). FAKE_SEQ_LOG names a file that receives
 * one line per call that changes something, events included. */
#include <alsa/asoundlib.h>

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Entries beyond this number are dropped, because parsing stops once the table is full. */
#define MAX_PORTS 32
/* Appears only in the log line of a connection; the client query never returns it unless a listed
   port has the same number. */
#define OWN_CLIENT 129

/* One entry of the port list. Names longer than 63 characters are cut to fit. */
struct fake_port {
    int client, port;
    unsigned caps, type;
    char client_name[64], port_name[64];
};

/* The ALSA header leaves this struct incomplete, so the fake can define its own contents behind
   snd_seq_t. */
struct _snd_seq {
    struct fake_port ports[MAX_PORTS];
    int count;
    int own_ports;
};

/* The client number is also the cursor of the client query, which looks for the next number above
   it. */
struct _snd_seq_client_info {
    int client;
    char name[64];
};

struct _snd_seq_port_info {
    struct fake_port p;
};

/* Opens and closes the file on each call, so a line is already written out when the call returns,
   and lines from successive opens collect in one file. */
static void log_line(const char* fmt, ...) {
    const char* path = getenv("FAKE_SEQ_LOG");
    if (!path) return;
    FILE* f = fopen(path, "a");
    if (!f) return;
    va_list ap;
    va_start(ap, fmt);
    vfprintf(f, fmt, ap);
    va_end(ap);
    fputc('\n', f);
    fclose(f);
}

/* Cuts up entry in place. strtok_r skips empty fields, so an entry with a blank name comes up
   short and is refused with p untouched; fields after the sixth are ignored. */
static int parse_port(char* entry, struct fake_port* p) {
    char* fields[6];
    int n = 0;
    char* save = NULL;
    for (char* t = strtok_r(entry, ":", &save); t && n < 6; t = strtok_r(NULL, ":", &save)) fields[n++] = t;
    if (n != 6) return 0;
    /* Base 0 takes the notation from the prefix: 0x10 is 16, and a leading zero means octal, so
       010 is 8. */
    p->client = (int)strtol(fields[0], NULL, 0);
    p->port = (int)strtol(fields[1], NULL, 0);
    p->caps = (unsigned)strtoul(fields[2], NULL, 0);
    p->type = (unsigned)strtoul(fields[3], NULL, 0);
    snprintf(p->client_name, sizeof p->client_name, "%s", fields[4]);
    snprintf(p->port_name, sizeof p->port_name, "%s", fields[5]);
    return 1;
}

static void parse_ports(struct _snd_seq* s, const char* list) {
    /* strtok_r writes into its input, and the string from getenv must stay intact for a later
       open. */
    char* copy = strdup(list);
    char* save = NULL;
    for (char* e = strtok_r(copy, ";", &save); e && s->count < MAX_PORTS; e = strtok_r(NULL, ";", &save)) {
        char* entry = strdup(e);
        /* The count moves only on success, so the next entry reuses the slot of a refused one. */
        if (parse_port(entry, &s->ports[s->count])) s->count++;
        free(entry);
    }
    free(copy);
}

int snd_lib_error_set_handler(snd_lib_error_handler_t handler) {
    log_line("error_handler %s", handler ? "set" : "cleared");
    return 0;
}

/* The list is read anew on each open. A list that is set but empty still opens, with no ports to
   find. */
int snd_seq_open(snd_seq_t** handle, const char* name, int streams, int mode) {
    const char* list = getenv("FAKE_SEQ_PORTS");
    if (!list) return -ENOENT;
    struct _snd_seq* s = calloc(1, sizeof *s);
    parse_ports(s, list);
    *handle = s;
    log_line("open %s streams=%d mode=%d", name, streams, mode);
    return 0;
}

int snd_seq_close(snd_seq_t* handle) {
    log_line("close");
    free(handle);
    return 0;
}

int snd_seq_set_client_name(snd_seq_t* seq, const char* name) {
    (void)seq;
    log_line("client_name %s", name);
    return 0;
}

int snd_seq_create_simple_port(snd_seq_t* seq, const char* name, unsigned int caps, unsigned int type) {
    log_line("create_port %s caps=0x%x type=0x%x", name, caps, type);
    /* Ports are numbered from 0 in order of creation, separately for each open handle. */
    return seq->own_ports++;
}

#ifndef FAKE_WITHOUT_CONNECT
/* Succeeds only for a listed destination; a failed attempt leaves no log line. */
int snd_seq_connect_to(snd_seq_t* seq, int my_port, int dest_client, int dest_port) {
    for (int i = 0; i < seq->count; ++i) {
        if (seq->ports[i].client == dest_client && seq->ports[i].port == dest_port) {
            log_line("connect %d:%d -> %d:%d", OWN_CLIENT, my_port, dest_client, dest_port);
            return 0;
        }
    }
    return -EINVAL;
}
#endif

/* The note fields are logged whatever the event type, and nothing is delivered to the destination. */
int snd_seq_event_output_direct(snd_seq_t* seq, snd_seq_event_t* ev) {
    (void)seq;
    log_line("event type=%d flags=%d queue=%d source=%d dest=%d:%d channel=%d note=%d velocity=%d",
             ev->type, ev->flags, ev->queue, ev->source.port, ev->dest.client, ev->dest.port,
             ev->data.note.channel, ev->data.note.note, ev->data.note.velocity);
    return 0;
}

int snd_seq_client_info_malloc(snd_seq_client_info_t** ptr) {
    *ptr = calloc(1, sizeof **ptr);
    return 0;
}
void snd_seq_client_info_free(snd_seq_client_info_t* obj) { free(obj); }
void snd_seq_client_info_set_client(snd_seq_client_info_t* info, int client) { info->client = client; }
int snd_seq_client_info_get_client(const snd_seq_client_info_t* info) { return info->client; }
const char* snd_seq_client_info_get_name(snd_seq_client_info_t* info) { return info->name; }

/* Clients are those that own a listed port, in increasing number. */
int snd_seq_query_next_client(snd_seq_t* seq, snd_seq_client_info_t* info) {
    /* Index of the lowest client number above the cursor. With ports of clients 128, 14 and 128
       and a cursor of -1, successive calls give 14, then 128 once, then -ENOENT. Starting from 0
       would skip client 0. */
    int next = -1;
    for (int i = 0; i < seq->count; ++i) {
        const struct fake_port* p = &seq->ports[i];
        if (p->client > info->client && (next < 0 || p->client < seq->ports[next].client)) next = i;
    }
    if (next < 0) return -ENOENT;
    info->client = seq->ports[next].client;
    /* When a client's ports carry different client names, the one listed first wins. */
    snprintf(info->name, sizeof info->name, "%s", seq->ports[next].client_name);
    return 0;
}

int snd_seq_port_info_malloc(snd_seq_port_info_t** ptr) {
    *ptr = calloc(1, sizeof **ptr);
    return 0;
}
void snd_seq_port_info_free(snd_seq_port_info_t* obj) { free(obj); }
void snd_seq_port_info_set_client(snd_seq_port_info_t* info, int client) { info->p.client = client; }
void snd_seq_port_info_set_port(snd_seq_port_info_t* info, int port) { info->p.port = port; }
int snd_seq_port_info_get_port(const snd_seq_port_info_t* info) { return info->p.port; }
unsigned int snd_seq_port_info_get_capability(const snd_seq_port_info_t* info) { return info->p.caps; }
unsigned int snd_seq_port_info_get_type(const snd_seq_port_info_t* info) { return info->p.type; }
const char* snd_seq_port_info_get_name(const snd_seq_port_info_t* info) { return info->p.port_name; }

/* Walks the ports of the client set in info by increasing number, whatever their order in the
   list. The port must start at -1 for port 0 to be found. */
int snd_seq_query_next_port(snd_seq_t* seq, snd_seq_port_info_t* info) {
    int next = -1;
    for (int i = 0; i < seq->count; ++i) {
        const struct fake_port* p = &seq->ports[i];
        if (p->client == info->p.client && p->port > info->p.port &&
            (next < 0 || p->port < seq->ports[next].port))
            next = i;
    }
    if (next < 0) return -ENOENT;
    /* Copies the whole entry, which both moves the cursor and supplies the capability, type and
       name getters. */
    info->p = seq->ports[next];
    return 0;
}

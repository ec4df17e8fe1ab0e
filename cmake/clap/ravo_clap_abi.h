/* Ravo's own declarations of the CLAP 1.x plug-in binary interface: the entry, the
   plug-in factory, the plug-in and host structures, events and processing, and the
   extensions the CLAP module offers or uses (audio-ports, note-ports, params, state,
   latency, tail, thread-check, gui on X11, timer-support, posix-fd-support).

   CLAP is a plain C interface whose structures, identifiers and values are fixed for
   every 1.x release, so a host built against any 1.x declaration talks to this module.
   Only what the module and its test host use is declared. The layouts are checked at
   the end of this file for the 64-bit Linux ABI the module is built for.

   The declarations are plain C. The function pointers in them carry no language linkage
   of their own, which the compilers used here treat alike for C and C++; the one symbol,
   clap_entry, is declared extern "C" where the module defines it.

   Version of these declarations: the interface version the module reports, below. */
#ifndef RAVO_CLAP_ABI_H
#define RAVO_CLAP_ABI_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

/* ---- Versions ------------------------------------------------------------------- */

typedef struct clap_version
{
    /* Only the major field decides compatibility in ravo_clap_version_is_compatible; minor and
       revision are carried for reporting. */
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
} clap_version_t;

/* The interface version that the module reports in its entry and descriptor. */
#define RAVO_CLAP_VERSION_MAJOR 1u
#define RAVO_CLAP_VERSION_MINOR 2u
#define RAVO_CLAP_VERSION_REVISION 0u
/* Expands to a braced initialiser, so `clap_version_t v = RAVO_CLAP_VERSION_INIT;` gives {1, 2,
   0}, and it can initialise a field of a static C structure. */
#define RAVO_CLAP_VERSION_INIT                                                                               \
    {                                                                                                        \
        RAVO_CLAP_VERSION_MAJOR, RAVO_CLAP_VERSION_MINOR, RAVO_CLAP_VERSION_REVISION                         \
    }

/* Every 1.x version is binary compatible with every other. */
static inline bool ravo_clap_version_is_compatible(clap_version_t v)
{
    /* Takes the version by value and compares the major field alone: {1, 0, 0} and {1, 9, 3} both
       pass, {0, 19, 0} fails, and any major of 1 or above passes because the test is >=. */
    return v.major >= 1;
}

/* ---- Common types ---------------------------------------------------------------- */

typedef uint32_t clap_id;
/* The all-ones 32-bit value, 4294967295, marking a clap_id field that names no id. */
#define CLAP_INVALID_ID UINT32_MAX

/* Fixed char arrays in the port and parameter info structures take these sizes, so a copied name
   must fit in 256 bytes with its terminating null. */
#define CLAP_NAME_SIZE 256
#define CLAP_PATH_SIZE 1024

typedef int64_t clap_beattime;
typedef int64_t clap_sectime;
/* Fixed-point factors of the beat and second timelines. */
#define CLAP_BEATTIME_FACTOR ((int64_t) 1 << 31)
/* Both factors are 2^31 = 2147483648, so 1.5 seconds is stored as 3221225472 and a position
   converts back by dividing by the factor as a double. */
#define CLAP_SECTIME_FACTOR ((int64_t) 1 << 31)

/* ---- Streams ---------------------------------------------------------------------- */

typedef struct clap_istream
{
    /* Opaque to the reader, which gets the whole stream and reaches its own state through ctx; a
       loader calls read repeatedly until it returns 0, since one call may return fewer bytes than
       asked. */
    void* ctx;
    /* Returns the number of bytes read, 0 at the end, or a negative number on error. */
    int64_t (*read)(const struct clap_istream* stream, void* buffer, uint64_t size);
} clap_istream_t;

typedef struct clap_ostream
{
    /* A positive result smaller than size is a partial write, so a writer calls write again with
       the remaining bytes. */
    void* ctx;
    /* Returns the number of bytes written, or a negative number on error. */
    int64_t (*write)(const struct clap_ostream* stream, const void* buffer, uint64_t size);
} clap_ostream_t;

/* ---- Events ---------------------------------------------------------------------- */

typedef struct clap_event_header
{
    uint32_t size; /* of the whole event, header included */
    uint32_t time; /* sample offset within the block */
    /* Only CLAP_CORE_EVENT_SPACE_ID gives type the meanings of the enum below; other spaces number
       their types independently. */
    uint16_t space_id;
    uint16_t type;
    uint32_t flags;
} clap_event_header_t;

#define CLAP_CORE_EVENT_SPACE_ID ((uint16_t) 0)

enum clap_event_flags
{
    CLAP_EVENT_IS_LIVE = 1 << 0,
    CLAP_EVENT_DONT_RECORD = 1 << 1,
};

enum
{
    /* Note on, off, choke and end all share clap_event_note_t; the explicit values are fixed by
       the interface and must not change. */
    CLAP_EVENT_NOTE_ON = 0,
    CLAP_EVENT_NOTE_OFF = 1,
    CLAP_EVENT_NOTE_CHOKE = 2,
    CLAP_EVENT_NOTE_END = 3,
    CLAP_EVENT_NOTE_EXPRESSION = 4,
    /* Value events set a parameter; mod events carry a temporary offset and leave the stored value
       alone. */
    CLAP_EVENT_PARAM_VALUE = 5,
    CLAP_EVENT_PARAM_MOD = 6,
    CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
    CLAP_EVENT_PARAM_GESTURE_END = 8,
    CLAP_EVENT_TRANSPORT = 9,
    /* Short MIDI uses clap_event_midi_t and sysex uses clap_event_midi_sysex_t; MIDI2 has no
       structure declared here. */
    CLAP_EVENT_MIDI = 10,
    CLAP_EVENT_MIDI_SYSEX = 11,
    CLAP_EVENT_MIDI2 = 12,
};

/* Note events; -1 in port_index, channel, key or note_id is a wildcard. */
typedef struct clap_event_note
{
    /* The header comes first, so a header pointer from clap_input_events can be cast to the full
       event once type and space_id match. */
    clap_event_header_t header;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double velocity; /* 0 to 1 */
} clap_event_note_t;

typedef struct clap_event_param_value
{
    clap_event_header_t header;
    clap_id param_id;
    void* cookie;
    /* note_id, port_index, channel and key narrow the change to one voice; -1 in each means any,
       as for note events. */
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    /* In the parameter's own range, min_value to max_value of its clap_param_info, not normalised
       to 0 to 1. */
    double value;
} clap_event_param_value_t;

typedef struct clap_event_param_mod
{
    clap_event_header_t header;
    clap_id param_id;
    void* cookie;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    /* Added to the parameter's current value, in the same units, rather than replacing it. */
    double amount;
} clap_event_param_mod_t;

typedef struct clap_event_param_gesture
{
    clap_event_header_t header;
    /* Begin and end share this layout and differ only in header.type. */
    clap_id param_id;
} clap_event_param_gesture_t;

enum clap_transport_flags
{
    CLAP_TRANSPORT_HAS_TEMPO = 1 << 0,
    CLAP_TRANSPORT_HAS_BEATS_TIMELINE = 1 << 1,
    CLAP_TRANSPORT_HAS_SECONDS_TIMELINE = 1 << 2,
    CLAP_TRANSPORT_HAS_TIME_SIGNATURE = 1 << 3,
    CLAP_TRANSPORT_IS_PLAYING = 1 << 4,
    CLAP_TRANSPORT_IS_RECORDING = 1 << 5,
    CLAP_TRANSPORT_IS_LOOP_ACTIVE = 1 << 6,
    CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL = 1 << 7,
};

typedef struct clap_event_transport
{
    clap_event_header_t header;
    /* The timeline fields are valid only when their CLAP_TRANSPORT_HAS_* bit is set: beats fields
       with the beats bit, seconds fields with the seconds bit, tempo with the tempo bit, tsig_num
       and tsig_denom with the time-signature bit. */
    uint32_t flags;
    /* In beattime units: beat 2 is stored as 2 × 2147483648 = 4294967296. */
    clap_beattime song_pos_beats;
    clap_sectime song_pos_seconds;
    double tempo;     /* beats per minute */
    double tempo_inc; /* per sample */
    clap_beattime loop_start_beats;
    clap_beattime loop_end_beats;
    clap_sectime loop_start_seconds;
    clap_sectime loop_end_seconds;
    clap_beattime bar_start;
    int32_t bar_number;
    /* A 6/8 signature arrives as tsig_num 6 and tsig_denom 8. */
    uint16_t tsig_num;
    uint16_t tsig_denom;
} clap_event_transport_t;

typedef struct clap_event_midi
{
    clap_event_header_t header;
    /* Unsigned here, unlike the signed port_index of note events, so -1 is no wildcard for MIDI. */
    uint16_t port_index;
    /* One short MIDI message, status byte first: a note-on on channel 1 for key 60 at velocity 100
       is 0x90, 60, 100. */
    uint8_t data[3];
} clap_event_midi_t;

typedef struct clap_event_midi_sysex
{
    clap_event_header_t header;
    uint16_t port_index;
    /* Points to size bytes outside the event, so header.size covers only this structure and not
       the message bytes. */
    const uint8_t* buffer;
    uint32_t size;
} clap_event_midi_sysex_t;

typedef struct clap_input_events
{
    void* ctx;
    uint32_t (*size)(const struct clap_input_events* list);
    /* Valid indices run from 0 to size() - 1; the returned header's space_id and type decide which
       structure it begins. */
    const clap_event_header_t* (*get)(const struct clap_input_events* list, uint32_t index);
} clap_input_events_t;

typedef struct clap_output_events
{
    void* ctx;
    /* Copies the event; false when the list cannot take it. */
    bool (*try_push)(const struct clap_output_events* list, const clap_event_header_t* event);
} clap_output_events_t;

/* ---- Audio buffers and processing ------------------------------------------------ */

typedef struct clap_audio_buffer
{
    /* Per port, an array of channel_count channel pointers, each to frames_count samples;
       ClapPlugin keeps the two output channels it writes in its outputs array. */
    float** data32;
    double** data64;
    uint32_t channel_count;
    uint32_t latency;
    /* Bit n set means channel n holds one value for the whole block, so a 64-bit mask covers
       channels 0 to 63. */
    uint64_t constant_mask;
} clap_audio_buffer_t;

typedef int32_t clap_process_status;
enum
{
    /* Zero is the error status, so a status left zero-initialised reads as failure. */
    CLAP_PROCESS_ERROR = 0,
    CLAP_PROCESS_CONTINUE = 1,
    /* Asks the host to keep calling process only while the output is not silent. */
    CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2,
    CLAP_PROCESS_TAIL = 3,
    /* Lets the host stop calling process until new events arrive. */
    CLAP_PROCESS_SLEEP = 4,
};

typedef struct clap_process
{
    /* A running sample counter that only grows, or -1 when the host keeps none. */
    int64_t steady_time;
    /* Stays between the minimum and maximum frame counts given to activate; ClapPlugin stores the
       maximum in maximumFrames. */
    uint32_t frames_count;
    const clap_event_transport_t* transport; /* null when the host has none */
    /* Each array holds one buffer per port, in the order clap.audio-ports reports the ports. */
    const clap_audio_buffer_t* audio_inputs;
    clap_audio_buffer_t* audio_outputs;
    uint32_t audio_inputs_count;
    uint32_t audio_outputs_count;
    const clap_input_events_t* in_events;
    const clap_output_events_t* out_events;
} clap_process_t;

/* ---- Host ---------------------------------------------------------------------- */

typedef struct clap_host
{
    /* Sits first in the host, descriptor and entry structures alike, so it can be read before any
       field that may differ. */
    clap_version_t clap_version;
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    /* Returns the host's structure for an id such as CLAP_EXT_PARAMS, or null when the host lacks
       it; ClapPlugin keeps what it gets in init in fields such as hostParams. */
    const void* (*get_extension)(const struct clap_host* host, const char* extension_id);
    /* Asks the host to deactivate and reactivate the plug-in. */
    void (*request_restart)(const struct clap_host* host);
    void (*request_process)(const struct clap_host* host);
    /* Asks for a call of the plug-in's on_main_thread. Any thread. */
    void (*request_callback)(const struct clap_host* host);
} clap_host_t;

/* ---- Plug-in --------------------------------------------------------------------- */

typedef struct clap_plugin_descriptor
{
    clap_version_t clap_version;
    /* Matched against the plugin_id the host passes to create_plugin. */
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    const char* const* features; /* ends with a null pointer */
} clap_plugin_descriptor_t;

#define CLAP_PLUGIN_FEATURE_INSTRUMENT "instrument"

typedef struct clap_plugin
{
    const clap_plugin_descriptor_t* desc;
    /* Opaque to the host, which passes the whole clap_plugin_t back on every call. */
    void* plugin_data;
    /* Called once after creation, before any call other than destroy. */
    bool (*init)(const struct clap_plugin* plugin);
    void (*destroy)(const struct clap_plugin* plugin);
    /* Fixes the sample rate and frame-count range until deactivate; ClapPlugin sets up its scratch
       buffer and play head here for process. */
    bool (*activate)(const struct clap_plugin* plugin, double sample_rate, uint32_t min_frames_count,
                     uint32_t max_frames_count);
    void (*deactivate)(const struct clap_plugin* plugin);
    bool (*start_processing)(const struct clap_plugin* plugin);
    void (*stop_processing)(const struct clap_plugin* plugin);
    /* Clears internal audio state such as voices and tails without deactivating; called on the
       audio thread. */
    void (*reset)(const struct clap_plugin* plugin);
    clap_process_status (*process)(const struct clap_plugin* plugin, const clap_process_t* process);
    /* Returns the plug-in's extension structure for an id, or null when it has none. */
    const void* (*get_extension)(const struct clap_plugin* plugin, const char* id);
    void (*on_main_thread)(const struct clap_plugin* plugin);
} clap_plugin_t;

/* ---- Factory and entry --------------------------------------------------------- */

#define CLAP_PLUGIN_FACTORY_ID "clap.plugin-factory"

typedef struct clap_plugin_factory
{
    uint32_t (*get_plugin_count)(const struct clap_plugin_factory* factory);
    const clap_plugin_descriptor_t* (*get_plugin_descriptor)(const struct clap_plugin_factory* factory,
                                                             uint32_t index);
    /* Returns null for an unknown plugin_id; the host must still call init on the returned plug-in
       before using it. */
    const clap_plugin_t* (*create_plugin)(const struct clap_plugin_factory* factory, const clap_host_t* host,
                                          const char* plugin_id);
} clap_plugin_factory_t;

typedef struct clap_plugin_entry
{
    clap_version_t clap_version;
    /* Called once with the module's path, before get_factory. */
    bool (*init)(const char* plugin_path);
    void (*deinit)(void);
    /* For CLAP_PLUGIN_FACTORY_ID returns a clap_plugin_factory_t; any other id gives null. */
    const void* (*get_factory)(const char* factory_id);
} clap_plugin_entry_t;

/* ---- Extension: audio-ports ----------------------------------------------------- */

#define CLAP_EXT_AUDIO_PORTS "clap.audio-ports"
#define CLAP_PORT_MONO "mono"
/* A stereo port has two channels, a mono port one. */
#define CLAP_PORT_STEREO "stereo"

enum
{
    CLAP_AUDIO_PORT_IS_MAIN = 1 << 0,
    CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1 << 1,
    CLAP_AUDIO_PORT_PREFERS_64BITS = 1 << 2,
    CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1 << 3,
};

typedef struct clap_audio_port_info
{
    clap_id id;
    char name[CLAP_NAME_SIZE];
    uint32_t flags;
    uint32_t channel_count;
    const char* port_type;
    /* The port whose buffer may share memory with this one, or CLAP_INVALID_ID when none does. */
    clap_id in_place_pair;
} clap_audio_port_info_t;

typedef struct clap_plugin_audio_ports
{
    uint32_t (*count)(const clap_plugin_t* plugin, bool is_input);
    /* is_input selects the input or output list, each indexed from 0 to count(plugin, is_input) -
       1. */
    bool (*get)(const clap_plugin_t* plugin, uint32_t index, bool is_input, clap_audio_port_info_t* info);
} clap_plugin_audio_ports_t;

typedef struct clap_host_audio_ports
{
    bool (*is_rescan_flag_supported)(const clap_host_t* host, uint32_t flag);
    void (*rescan)(const clap_host_t* host, uint32_t flags);
} clap_host_audio_ports_t;

/* ---- Extension: note-ports ------------------------------------------------------ */

#define CLAP_EXT_NOTE_PORTS "clap.note-ports"

enum clap_note_dialect
{
    CLAP_NOTE_DIALECT_CLAP = 1 << 0,
    CLAP_NOTE_DIALECT_MIDI = 1 << 1,
    CLAP_NOTE_DIALECT_MIDI_MPE = 1 << 2,
    CLAP_NOTE_DIALECT_MIDI2 = 1 << 3,
};

typedef struct clap_note_port_info
{
    clap_id id;
    /* A mask of clap_note_dialect bits; preferred_dialect below holds exactly one of them. */
    uint32_t supported_dialects;
    uint32_t preferred_dialect;
    char name[CLAP_NAME_SIZE];
} clap_note_port_info_t;

typedef struct clap_plugin_note_ports
{
    uint32_t (*count)(const clap_plugin_t* plugin, bool is_input);
    bool (*get)(const clap_plugin_t* plugin, uint32_t index, bool is_input, clap_note_port_info_t* info);
} clap_plugin_note_ports_t;

typedef struct clap_host_note_ports
{
    uint32_t (*supported_dialects)(const clap_host_t* host);
    void (*rescan)(const clap_host_t* host, uint32_t flags);
} clap_host_note_ports_t;

/* ---- Extension: params --------------------------------------------------------- */

#define CLAP_EXT_PARAMS "clap.params"

enum
{
    /* Stepped parameters take whole-number values between min_value and max_value. */
    CLAP_PARAM_IS_STEPPED = 1 << 0,
    CLAP_PARAM_IS_PERIODIC = 1 << 1,
    CLAP_PARAM_IS_HIDDEN = 1 << 2,
    CLAP_PARAM_IS_READONLY = 1 << 3,
    CLAP_PARAM_IS_BYPASS = 1 << 4,
    CLAP_PARAM_IS_AUTOMATABLE = 1 << 5,
    CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID = 1 << 6,
    CLAP_PARAM_IS_AUTOMATABLE_PER_KEY = 1 << 7,
    CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL = 1 << 8,
    CLAP_PARAM_IS_AUTOMATABLE_PER_PORT = 1 << 9,
    CLAP_PARAM_IS_MODULATABLE = 1 << 10,
    CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID = 1 << 11,
    CLAP_PARAM_IS_MODULATABLE_PER_KEY = 1 << 12,
    CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL = 1 << 13,
    CLAP_PARAM_IS_MODULATABLE_PER_PORT = 1 << 14,
    /* The host must send changes of this parameter through process or flush, even when nothing
       else needs processing. */
    CLAP_PARAM_REQUIRES_PROCESS = 1 << 15,
};
typedef uint32_t clap_param_info_flags;

typedef struct clap_param_info
{
    clap_id id;
    clap_param_info_flags flags;
    /* Handed back in parameter events for this id. */
    void* cookie;
    char name[CLAP_NAME_SIZE];
    char module[CLAP_PATH_SIZE];
    double min_value;
    double max_value;
    double default_value;
} clap_param_info_t;

typedef struct clap_plugin_params
{
    uint32_t (*count)(const clap_plugin_t* plugin);
    bool (*get_info)(const clap_plugin_t* plugin, uint32_t param_index, clap_param_info_t* param_info);
    /* Writes the current value in the parameter's own range and returns false for an unknown id. */
    bool (*get_value)(const clap_plugin_t* plugin, clap_id param_id, double* out_value);
    /* Writes null-terminated text of at most out_buffer_capacity bytes, terminator included. */
    bool (*value_to_text)(const clap_plugin_t* plugin, clap_id param_id, double value, char* out_buffer,
                          uint32_t out_buffer_capacity);
    bool (*text_to_value)(const clap_plugin_t* plugin, clap_id param_id, const char* param_value_text,
                          double* out_value);
    /* Exchanges parameter events while the plug-in is not processing; ClapPlugin routes this to
       flushParameters. */
    void (*flush)(const clap_plugin_t* plugin, const clap_input_events_t* in,
                  const clap_output_events_t* out);
} clap_plugin_params_t;

enum
{
    CLAP_PARAM_RESCAN_VALUES = 1 << 0,
    CLAP_PARAM_RESCAN_TEXT = 1 << 1,
    CLAP_PARAM_RESCAN_INFO = 1 << 2,
    /* Asks the host to read every parameter's info again. */
    CLAP_PARAM_RESCAN_ALL = 1 << 3,
};
typedef uint32_t clap_param_rescan_flags;

enum
{
    CLAP_PARAM_CLEAR_ALL = 1 << 0,
    CLAP_PARAM_CLEAR_AUTOMATIONS = 1 << 1,
    CLAP_PARAM_CLEAR_MODULATIONS = 1 << 2,
};
typedef uint32_t clap_param_clear_flags;

typedef struct clap_host_params
{
    void (*rescan)(const clap_host_t* host, clap_param_rescan_flags flags);
    void (*clear)(const clap_host_t* host, clap_id param_id, clap_param_clear_flags flags);
    /* Asks the host to call flush, or process when active, so that queued parameter events can be
       delivered. */
    void (*request_flush)(const clap_host_t* host);
} clap_host_params_t;

/* ---- Extension: state ------------------------------------------------------------ */

#define CLAP_EXT_STATE "clap.state"

typedef struct clap_plugin_state
{
    bool (*save)(const clap_plugin_t* plugin, const clap_ostream_t* stream);
    /* Reads what save wrote, through the same chunked stream rules as save. */
    bool (*load)(const clap_plugin_t* plugin, const clap_istream_t* stream);
} clap_plugin_state_t;

typedef struct clap_host_state
{
    /* Tells the host its saved state no longer matches the plug-in. */
    void (*mark_dirty)(const clap_host_t* host);
} clap_host_state_t;

/* ---- Extensions: latency and tail ---------------------------------------------- */

#define CLAP_EXT_LATENCY "clap.latency"

typedef struct clap_plugin_latency
{
    /* In samples; the host reads it while activating, and a change is reported through
       clap_host_latency's changed. */
    uint32_t (*get)(const clap_plugin_t* plugin);
} clap_plugin_latency_t;

typedef struct clap_host_latency
{
    void (*changed)(const clap_host_t* host);
} clap_host_latency_t;

#define CLAP_EXT_TAIL "clap.tail"

typedef struct clap_plugin_tail
{
    uint32_t (*get)(const clap_plugin_t* plugin); /* INT32_MAX or more: infinite */
} clap_plugin_tail_t;

typedef struct clap_host_tail
{
    void (*changed)(const clap_host_t* host);
} clap_host_tail_t;

/* ---- Extension: thread-check ----------------------------------------------------- */

#define CLAP_EXT_THREAD_CHECK "clap.thread-check"

typedef struct clap_host_thread_check
{
    bool (*is_main_thread)(const clap_host_t* host);
    /* Lets a plug-in check which thread a call comes from before touching thread-bound state. */
    bool (*is_audio_thread)(const clap_host_t* host);
} clap_host_thread_check_t;

/* ---- Extension: timer-support ---------------------------------------------------- */

#define CLAP_EXT_TIMER_SUPPORT "clap.timer-support"

typedef struct clap_plugin_timer_support
{
    void (*on_timer)(const clap_plugin_t* plugin, clap_id timer_id);
} clap_plugin_timer_support_t;

typedef struct clap_host_timer_support
{
    /* Writes the new timer's id to timer_id; on_timer later receives that id at about period_ms
       intervals. */
    bool (*register_timer)(const clap_host_t* host, uint32_t period_ms, clap_id* timer_id);
    bool (*unregister_timer)(const clap_host_t* host, clap_id timer_id);
} clap_host_timer_support_t;

/* ---- Extension: posix-fd-support ------------------------------------------------- */

#define CLAP_EXT_POSIX_FD_SUPPORT "clap.posix-fd-support"

enum
{
    CLAP_POSIX_FD_READ = 1 << 0,
    CLAP_POSIX_FD_WRITE = 1 << 1,
    /* READ, WRITE and ERROR may be combined, as in CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR. */
    CLAP_POSIX_FD_ERROR = 1 << 2,
};
typedef uint32_t clap_posix_fd_flags_t;

typedef struct clap_plugin_posix_fd_support
{
    void (*on_fd)(const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t flags);
} clap_plugin_posix_fd_support_t;

typedef struct clap_host_posix_fd_support
{
    bool (*register_fd)(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
    bool (*modify_fd)(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
    bool (*unregister_fd)(const clap_host_t* host, int fd);
} clap_host_posix_fd_support_t;

/* ---- Extension: gui (embedded X11 windows) -------------------------------------- */

#define CLAP_EXT_GUI "clap.gui"
#define CLAP_WINDOW_API_X11 "x11"

/* Matches the unsigned long that Xlib uses for a window id. */
typedef unsigned long clap_xwnd;

typedef struct clap_window
{
    /* Compared against strings such as CLAP_WINDOW_API_X11 to choose the union member to read; x11
       for X11 windows. */
    const char* api;
    union
    {
        void* cocoa;
        clap_xwnd x11;
        void* win32;
        void* ptr;
    };
} clap_window_t;

typedef struct clap_gui_resize_hints
{
    bool can_resize_horizontally;
    bool can_resize_vertically;
    bool preserve_aspect_ratio;
    /* Used only when preserve_aspect_ratio is set; 16 and 9 keep a 16:9 editor. */
    uint32_t aspect_ratio_width;
    uint32_t aspect_ratio_height;
} clap_gui_resize_hints_t;

/* Sizes are in physical pixels on X11. */
typedef struct clap_plugin_gui
{
    bool (*is_api_supported)(const clap_plugin_t* plugin, const char* api, bool is_floating);
    bool (*get_preferred_api)(const clap_plugin_t* plugin, const char** api, bool* is_floating);
    /* Follows a true is_api_supported for the same api and is_floating; set_parent then embeds the
       editor before show. */
    bool (*create)(const clap_plugin_t* plugin, const char* api, bool is_floating);
    void (*destroy)(const clap_plugin_t* plugin);
    bool (*set_scale)(const clap_plugin_t* plugin, double scale);
    bool (*get_size)(const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
    bool (*can_resize)(const clap_plugin_t* plugin);
    bool (*get_resize_hints)(const clap_plugin_t* plugin, clap_gui_resize_hints_t* hints);
    bool (*adjust_size)(const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
    bool (*set_size)(const clap_plugin_t* plugin, uint32_t width, uint32_t height);
    bool (*set_parent)(const clap_plugin_t* plugin, const clap_window_t* window);
    bool (*set_transient)(const clap_plugin_t* plugin, const clap_window_t* window);
    void (*suggest_title)(const clap_plugin_t* plugin, const char* title);
    bool (*show)(const clap_plugin_t* plugin);
    bool (*hide)(const clap_plugin_t* plugin);
} clap_plugin_gui_t;

typedef struct clap_host_gui
{
    void (*resize_hints_changed)(const clap_host_t* host);
    /* Returns false when the host refuses the size, so the editor must keep its current size. */
    bool (*request_resize)(const clap_host_t* host, uint32_t width, uint32_t height);
    bool (*request_show)(const clap_host_t* host);
    bool (*request_hide)(const clap_host_t* host);
    void (*closed)(const clap_host_t* host, bool was_destroyed);
} clap_host_gui_t;

/* ---- Layout checks for the 64-bit Linux ABI ------------------------------------- */

#if defined(__cplusplus) && defined(__x86_64__)
static_assert(sizeof(clap_event_header_t) == 16, "event header");
/* Header 16 bytes, note_id 16, port_index 20, channel 22, key 24, two bytes of padding to 32 for
   the double velocity, 40 in all. */
static_assert(sizeof(clap_event_note_t) == 40 && offsetof(clap_event_note_t, key) == 24 &&
                  offsetof(clap_event_note_t, velocity) == 32,
              "note event");
/* Header 16, param_id 16, padding to 24 for the pointer cookie, note_id 32, port_index 36, channel
   38, key 40, padding to 48 for the double value, 56 in all. */
static_assert(sizeof(clap_event_param_value_t) == 56 && offsetof(clap_event_param_value_t, cookie) == 24 &&
                  offsetof(clap_event_param_value_t, note_id) == 32 &&
                  offsetof(clap_event_param_value_t, value) == 48,
              "parameter value event");
/* Header 16 plus param_id 4; with no pointer or double, 4-byte alignment leaves no tail padding. */
static_assert(sizeof(clap_event_param_gesture_t) == 20, "gesture event");
/* Header 16, flags 16, padding to 24, then eight 8-byte fields ending with bar_start at 88,
   bar_number 96, tsig_num 100, tsig_denom 102, 104 in all. */
static_assert(sizeof(clap_event_transport_t) == 104 &&
                  offsetof(clap_event_transport_t, song_pos_beats) == 24 &&
                  offsetof(clap_event_transport_t, bar_start) == 88 &&
                  offsetof(clap_event_transport_t, tsig_denom) == 102,
              "transport event");
/* Header 16, port_index 16, data 18 to 21, rounded up to the header's 4-byte alignment, 24 in all. */
static_assert(sizeof(clap_event_midi_t) == 24 && offsetof(clap_event_midi_t, data) == 18, "MIDI event");
static_assert(sizeof(clap_audio_buffer_t) == 32 && offsetof(clap_audio_buffer_t, constant_mask) == 24,
              "audio buffer");
/* steady_time 0, frames_count 8, padding to 16, four pointers to 48, the two counts at 40 and 44,
   in_events 48, out_events 56, 64 in all. */
static_assert(sizeof(clap_process_t) == 64 && offsetof(clap_process_t, out_events) == 56, "process");
/* The 12-byte version padded to 16, then nine 8-byte fields with get_extension as the sixth, at
   56. */
static_assert(sizeof(clap_host_t) == 88 && offsetof(clap_host_t, get_extension) == 56, "host");
static_assert(sizeof(clap_plugin_descriptor_t) == 88 && offsetof(clap_plugin_descriptor_t, features) == 80,
              "descriptor");
/* desc 0, plugin_data 8, ten function pointers from 16, the last at 88, 96 in all. */
static_assert(sizeof(clap_plugin_t) == 96 && offsetof(clap_plugin_t, on_main_thread) == 88, "plug-in");
static_assert(sizeof(clap_plugin_entry_t) == 40 && offsetof(clap_plugin_entry_t, get_factory) == 32, "entry");
/* id 0, name 4 to 260, flags 260, channel_count 264, padding to 272 for port_type, in_place_pair
   280, padding to 288. */
static_assert(sizeof(clap_audio_port_info_t) == 288 && offsetof(clap_audio_port_info_t, port_type) == 272,
              "audio port info");
static_assert(sizeof(clap_note_port_info_t) == 268, "note port info");
/* id 0, flags 4, cookie 8, name 16 to 272, module to 1296, then the three doubles at 1296, 1304
   and 1312. */
static_assert(sizeof(clap_param_info_t) == 1320 && offsetof(clap_param_info_t, name) == 16 &&
                  offsetof(clap_param_info_t, min_value) == 1296,
              "parameter info");
static_assert(sizeof(clap_window_t) == 16, "window");
/* Three bools at 0 to 2, padding to 4, two uint32_t to 12. */
static_assert(sizeof(clap_gui_resize_hints_t) == 12, "resize hints");
#endif

#endif /* RAVO_CLAP_ABI_H */

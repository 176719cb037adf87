/*
 * Holds the engine's settings in one global record, g_config, whose members carry their start
 * values in their initializers. Code reads and writes the fields directly, and the defaulted
 * equality compares the whole record.
 */
#pragma once
// The one configuration record of the engine.
#include <string>
#include <vector>

// Every field has a default member initializer, so a value-initialized EngineConfig already holds
// the start values field by field.
struct EngineConfig {
    std::string config_file = "config.cfg";
    std::string language = "en";
    unsigned int version_number = 0;
    std::string version_date = "0000-00-00";

    bool dev_mode = false;
    bool portable = false;
    std::string portable_directory = "user";
    std::string product_author = "Vaspen Games";
    std::string product_name = "Velk Engine";
    std::string product_code = "velk";
    std::string writable_directory = "Vaspen Games/Velk Engine";
    std::string language_directory = "lang";
    int fps_limit = 0;
    std::string icon_file;
    int icon_id = 0;
    bool autoupdate = false;
    bool create_log = false;
    bool send_errors = true;
    bool confirm_exit = false;
    bool ios_simulation = false;
    bool true_text = false;
    bool tex_force_power_of_2 = true;
    bool tex_force_dxt = false;
    bool tex_16bit = false;
    bool bit16 = false;
    bool zbuffer = false;
    bool vsync = false;
    bool full_screen = false;  // the start value: the window keeps the mode (IsFullScreen)
    int width = 1024;
    int height = 768;
    int window_width = 0;
    int window_height = 0;
    bool opengl = false;
    bool disable_audio = false;
    // Starts empty, and the defaulted equality compares it element by element like the other
    // fields.
    std::vector<std::string> custom_data_sources;

    // Compares every member in declaration order, the vector included, so a new field joins the
    // comparison without any change here.
    bool operator==(const EngineConfig&) const = default;
};

extern EngineConfig g_config;

// Resets every field to its default (program start, and tests).
void InitConfigDefaults();


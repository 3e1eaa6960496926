#include "fade/main_sequence.h"
#include "platform/real_host.h"
#include "services/console.h"

int main() {
    platform::start_real_host();
    services::start_console();
    fade::run_main_sequence();
}

#pragma once
// The environment the pages' web processes start with. They inherit it from this process, so
// it is set first thing in main(), before any thread starts.
namespace tandlet::platform::gtk {

void prepare_web_process_environment();

}  // namespace tandlet::platform::gtk

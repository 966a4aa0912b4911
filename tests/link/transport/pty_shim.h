#pragma once
// Test-only: lets libserialport open /dev/ptmx (see pty_shim.cpp).

namespace ptyshim {

// The descriptor of the last pty master on which libserialport set modem lines, or -1.
int lastMaster();
void forget();

}  // namespace ptyshim

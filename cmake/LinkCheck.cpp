// SPDX-License-Identifier: GPL-3.0-or-later
// The program that one layer's library is linked into whole, with only the layers and libraries it declares:
// it links only when every symbol that the layer uses is its own or theirs. It is never run.
int main() {
    return 0;
}

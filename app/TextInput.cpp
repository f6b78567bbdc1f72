#include "app/AppDelegate.h"

void AppDelegate::ControlTextDidChange(std::string_view /*field*/) {
    switch (TextInputMode) {
        case 1:
        case 2:
            AuthenticateTextDidChange();
            break;
        default:
            break;
    }
}

// The pin look-up every back-end's IoScl/IoSda check and pin selection use.
#include "i2c_pin_rows.h"

namespace i2c_pins {

int PinLookup::Find(PinId scl, PinId sda) const {
    const PinId queryScl = IsNoPin(scl) ? kNoPin : translate(scl);
    const PinId querySda = IsNoPin(sda) ? kNoPin : translate(sda);
    const bool sclLost = !IsNoPin(scl) && IsNoPin(queryScl);
    const bool sdaLost = !IsNoPin(sda) && IsNoPin(querySda);
    if (rules.refuseUntranslatedQuery && (sclLost || sdaLost)) return -1;
    const bool askScl = !IsNoPin(queryScl);
    const bool askSda = !IsNoPin(querySda);
    // Asking nothing would match the rows' missing partners.
    if (!askScl && !askSda) return -1;
    const auto rowPin = [&](PinId pin) { return rules.translateRows ? translate(pin) : pin; };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool sclMatches = !askScl || queryScl == rowPin(rows[i].scl);
        if (sclMatches && (!askSda || querySda == rowPin(rows[i].sda))) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace i2c_pins

#pragma once
// A switch record as the audit trail keeps it in its before and after columns:
// "l_drzwwc=1 l_lccpqhpzwc=0 l_qhwc=0 l_cxwc=0 vc_maker=3 d_sjc=43830.5", in UTF-8.
#include "Statement.h"

#include <string>

namespace vqserver {

// The record the query stands on: its columns l_drzwwc, l_lccpqhpzwc, l_qhwc, l_cxwc, vc_maker
// and d_sjc in that order from `first` on.
std::string SwitchRecordTextAt(const Statement& query, int first);
// The same into `text`, whose room is kept: for a caller that reads many records.
void SwitchRecordTextAt(const Statement& query, int first, std::string& text);

} // namespace vqserver

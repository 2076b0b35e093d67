#include "contact/contact_record.h"

namespace tabvert::contact {

const std::array<ContactField, 23>& ContactFields() {
  static const std::array<ContactField, 23> fields{};
  return fields;
}
void ClearContactRecord(ContactRecord& record) { record.bytes.fill(0); }
void SetRecordNumber(ContactRecord&, std::int16_t) {}
StoreResult StoreField(ContactRecord&, std::string_view, std::int16_t, bool,
                       platform::OutputFile&) {
  return StoreResult::kStored;
}

}  // namespace tabvert::contact

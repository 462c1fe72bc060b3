import { useDocumentLanguage, useLanguage } from "../texts/language";

// The desktop pet is drawn natively; its page stays empty and transparent.
export function PetView() {
  useDocumentLanguage(useLanguage());
  return <div class="pet-page" aria-hidden="true" />;
}

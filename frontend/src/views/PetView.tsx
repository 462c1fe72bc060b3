// The desktop pet is drawn natively; its page stays empty and transparent.
export function PetView() {
  return <div class="pet-page" aria-hidden="true" />;
}

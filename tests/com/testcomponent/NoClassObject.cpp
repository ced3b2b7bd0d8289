// A library that loads but exports no DllGetClassObject, for the activation tests.

extern "C" __attribute__((visibility("default"))) int PedidosTestLibraryWithoutClassObject() {
    return 1;
}

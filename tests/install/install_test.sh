#!/usr/bin/env bash
# install_test.sh BUILD_DIR CHECK_PROGRAM LIBDIR
# Installs BUILD_DIR into a temporary prefix and runs the installation as an ordinary user
# whose only help is its environment: no LD_LIBRARY_PATH, no registration step, HOME and the
# XDG folders in a temporary home. As root (CI) the user is "nobody"; otherwise the prefix is
# made read-only for the user running the test. The check program is copied into the
# installation's bin/ so that it finds everything as the installed pedidos does.
set -euo pipefail
build=$1
check=$2
libdir=$3

# As root the folder must be reachable by "nobody", which a private TMPDIR may not be.
tmp=${TMPDIR:-/tmp}
[ "$(id -u)" -ne 0 ] || tmp=/tmp
work=$(mktemp -d "$tmp/pedidos-install-XXXXXX")
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
chmod 0755 "$work"
prefix=$work/prefix
home=$work/home

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null
cp "$check" "$prefix/bin/"

# The layout of the installation.
for f in bin/pedidos bin/rsxml bin/comreg bin/pedidos-admin \
  "$libdir/libpedidos_service.so" "$libdir/pedidos_service.comreg" \
  "$libdir/libpedidos_com.so" "$libdir/libpedidos_ado.so" \
  share/applications/pedidos.desktop share/icons/hicolor/scalable/apps/pedidos.svg \
  share/man/man1/pedidos.1.gz share/man/man1/rsxml.1.gz share/man/man1/comreg.1.gz \
  share/man/man1/pedidos-admin.1.gz \
  share/doc/pedidos/copyright; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
for program in pedidos rsxml comreg pedidos-admin; do
  runpath=$(readelf -d "$prefix/bin/$program" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  [ "$runpath" = "\$ORIGIN/../$libdir" ] || fail "bin/$program has RUNPATH '$runpath'"
  if env -i ldd "$prefix/bin/$program" | grep -q 'not found'; then
    fail "bin/$program misses libraries: $(env -i ldd "$prefix/bin/$program" | grep 'not found')"
  fi
done

mkdir -p "$home/.config/pedidos" "$work/runtime"
# A user's registration of the same class that cannot work: the installation's own comes first.
cat >"$home/.config/pedidos/classes.comreg" <<'REG'
pedidos-comreg 1
[Com_Nd.Pedidos]
CLSID={82796457-16F7-4906-AAA3-5A212850767F}
Library=/nonexistent/libpedidos_service.so
REG
chmod -R a-w "$prefix"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chown -R nobody "$home" "$work/runtime"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
chmod 0700 "$work/runtime"
run() {
  env -i HOME="$home" XDG_RUNTIME_DIR="$work/runtime" PATH=/usr/bin:/bin LC_ALL=C.UTF-8 \
    QT_QPA_PLATFORM=offscreen "${as_user[@]}" "$@"
}

# The installed program starts and stays up until it is ended.
status=0
run timeout 5 "$prefix/bin/pedidos" 2>"$work/pedidos.err" || status=$?
[ "$status" -eq 124 ] || fail "the installed pedidos ended with $status: $(cat "$work/pedidos.err")"

run "$prefix/bin/$(basename "$check")" || fail "the installed window's check"

data=$home/.local/share/pedidos
for f in PedEnc_Str.xml PedRen_Str.xml PedEnc.xml PedRen.xml PedResult.xml; do
  [ -f "$data/$f" ] || fail "$f is not in $data"
done
[ "$(stat -c %a "$data")" = 700 ] || fail "$data has mode $(stat -c %a "$data")"
if find "$prefix" -name '*.xml' | grep -q .; then
  fail "files were written into the installation: $(find "$prefix" -name '*.xml')"
fi

# The installed rsxml reads what the window wrote.
run "$prefix/bin/rsxml" csv "$data/PedEnc.xml" | grep -q 'INSTALADO-1' ||
  fail "the installed rsxml does not show the saved order"
# The spreadsheet road, as the README walks it: the window has logged in (and written the order
# structures), the headers' and the lines' CSV become the three data files, and the window loads
# and submits them at once.
printf 'IdPedido;Referencia;Cliente;Fecha;Talonario;ListaPrecios\r\n1;HOJA-1;C001;17/12/2026;1;1\r\n' \
  >"$work/pedidos.csv"
printf 'IdPedido;Renglon;Articulo;Cantidad\r\n1;1;B200;2,5\r\n' >"$work/renglones.csv"
chmod a+r "$work/pedidos.csv" "$work/renglones.csv"
status=0
run "$prefix/bin/rsxml" import-orders --locale 0x2C0A "$work/pedidos.csv" "$work/renglones.csv" \
  2>"$work/import.err" || status=$?
[ "$status" -eq 1 ] && grep -q 'give --replace' "$work/import.err" ||
  fail "import-orders replaced the window's saved files without being asked: $(cat "$work/import.err")"
run "$prefix/bin/rsxml" import-orders --locale 0x2C0A --replace "$work/pedidos.csv" \
  "$work/renglones.csv" 2>"$work/import.err" ||
  fail "import-orders: $(cat "$work/import.err")"
grep -qF "$data/PedEnc.xml: 1 row imported" "$work/import.err" ||
  fail "import-orders did not write into $data: $(cat "$work/import.err")"
run "$prefix/bin/$(basename "$check")" --imported HOJA-1 B200 ||
  fail "the installed window does not load and submit what import-orders made"

# Root may write into the installation, and still keeps its files in its own data folder.
if [ "$(id -u)" -eq 0 ]; then
  roothome=$work/roothome
  mkdir -p "$roothome"
  chmod -R u+w "$prefix"
  status=0
  env -i HOME="$roothome" PATH=/usr/bin:/bin LC_ALL=C.UTF-8 "$prefix/bin/rsxml" import-orders \
    "$work/pedidos.csv" "$work/renglones.csv" 2>"$work/root.err" || status=$?
  [ "$status" -eq 1 ] && grep -qF "$roothome/.local/share/pedidos/PedEnc_Str.xml" "$work/root.err" ||
    fail "root's import-orders did not look in root's data folder: $(cat "$work/root.err")"
  if find "$prefix" -name '*.xml' | grep -q .; then
    fail "root wrote into the installation: $(find "$prefix" -name '*.xml')"
  fi
fi
echo "installation checked in $prefix"

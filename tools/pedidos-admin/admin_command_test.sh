#!/bin/sh
# admin_command_test.sh PEDIDOS_ADMIN FOLDER: pedidos-admin as an administrator runs it on a
# new SQLite store: the schema, a company, a user whose password comes on standard input (and
# is kept only as a hash), a catalogue file with a refused row and then a good one, the
# listing; usage errors exit 2, refusals 1 with a message that says where.
set -eu
admin=$1
dir=$2
rm -rf "$dir"
mkdir -p "$dir"
export PEDIDOS_SERVICE_STORE="$dir/equipo/pedidos.sqlite"
export LC_ALL=C.UTF-8
secret='Clave-De-Ana-4471'

"$admin" --help | grep -q '^Example'
status=0
"$admin" frobnicate 2>/dev/null || status=$?
[ "$status" -eq 2 ]

# Nothing is made until the schema is.
status=0
"$admin" list 2>"$dir/err" || status=$?
[ "$status" -eq 1 ]
grep -qF "no existe: créelo con 'pedidos-admin schema'" "$dir/err"
[ ! -e "$PEDIDOS_SERVICE_STORE" ]

"$admin" schema | grep -qF '(versión 2)'
"$admin" schema | grep -qF 'ya está en la versión 2'
[ "$(stat -c %a "$PEDIDOS_SERVICE_STORE")" = 600 ]
"$admin" company add ACME >/dev/null
printf '%s\n' "$secret" | "$admin" user add ACME ana >/dev/null
if grep -qF "$secret" "$PEDIDOS_SERVICE_STORE"*; then
  echo "the password is in the store" >&2
  exit 1
fi
# An empty standard input gives no password, and no user.
status=0
"$admin" user add ACME bruno </dev/null 2>"$dir/err" || status=$?
[ "$status" -eq 1 ]
grep -qF "Falta la contraseña de 'bruno' de la empresa 'ACME'" "$dir/err"

# A file with a refused row stores nothing; fixed, it stores every row.
printf 'Codigo;Nombre;LimiteCredito\nC1;Uno;1000\n\nC2;Dos;-1\n' >"$dir/clientes.csv"
status=0
"$admin" import ACME customers "$dir/clientes.csv" 2>"$dir/err" || status=$?
[ "$status" -eq 1 ]
grep -qF "clientes.csv, line 4, column 3 (LimiteCredito): el límite de crédito no puede ser negativo" "$dir/err"
"$admin" list | grep -qF 'clientes 0,'
printf 'Codigo;Nombre;LimiteCredito\nC1;Uno;1000\n\nC2;Dos;\n' >"$dir/clientes.csv"
"$admin" import ACME customers "$dir/clientes.csv" | grep -qF '2 filas (2 agregadas, 0 actualizadas); 1 fila vacía omitida'
status=0
"$admin" import ACME plants "$dir/clientes.csv" 2>/dev/null || status=$?
[ "$status" -eq 2 ]

"$admin" list >"$dir/list"
grep -qF 'Empresa ACME: próximo pedido 1, 0 pedidos' "$dir/list"
grep -qF 'usuarios: ana' "$dir/list"
grep -qF 'clientes 2,' "$dir/list"
"$admin" list ACME customers | grep -qF "$(printf 'C1\tUno\t1000,00')"

# A store setting with a password is refused on the command line, and not repeated.
status=0
"$admin" --store "postgresql://ana:$secret@db.example/pedidos" list 2>"$dir/err" || status=$?
[ "$status" -eq 1 ]
if grep -qF "$secret" "$dir/err"; then
  echo "the password is in the message" >&2
  exit 1
fi
grep -qF 'PGPASSWORD' "$dir/err"

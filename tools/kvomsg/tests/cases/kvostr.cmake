# The text comes back whole; quotes and a tab show escaped in the lines, as
# they are in JSON.
kvomsg(0 ARGS build -o text.kvm "--text=say \"hi\"\tand go")
kvomsg(0 OUT json ARGS show --json text.kvm)
expect_fields("${json}" PATH items 0 fields SET "text=say \"hi\"\tand go")
kvomsg(0 GOLDEN show_kvostr.txt ARGS show text.kvm)

# What LinFBB does with a hand-made import file that probes its limits (the README
# section on long lines and subjects describes them): limits.expected says, in
# the import format, exactly what the BBS stores of limits.in.
serve() { :; }
check() { check_import "limits limits.in as limits.expected" "$case_dir/limits.in" "$case_dir/limits.expected"; }
